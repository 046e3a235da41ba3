"""A scratch folder that looks like the top of the source tree, for running
the manual's commands as a reader runs them there (build/redeze-headless,
scripts/plot, -I. for a plug-in's headers) without writing into the tree.

Every top-level folder of the tree is a symbolic link to it, build/ one to
the build; scripts/ is a folder of one-line wrappers that start the real
scripts, because a script finds the tree from its own path (cd
"$(dirname "$0")/.."), which through a link would be the scratch folder.
The tree's top-level files are left out: a command writes its files
(telemetry_file.csv) where it runs, and through a link it would write the
tree's. HOME is a folder of its own, so that nothing reaches the user's
tracks."""

import os
import shutil
import tempfile

# Entries of the source tree that the scratch folder leaves out.
_LEFT_OUT = {".git", "build", "scripts"}


def make(source, build, parent=None, prefix="redeze-docs-"):
    """A new scratch folder for source (the tree) and build (its build
    folder); returns its path. The caller removes it (remove())."""
    folder = tempfile.mkdtemp(prefix=prefix, dir=parent)
    for name in sorted(os.listdir(source)):
        if name in _LEFT_OUT or name.startswith("build-") or not os.path.isdir(os.path.join(source, name)):
            continue
        os.symlink(os.path.join(source, name), os.path.join(folder, name))
    os.symlink(build, os.path.join(folder, "build"))
    scripts = os.path.join(folder, "scripts")
    os.mkdir(scripts)
    for name in sorted(os.listdir(os.path.join(source, "scripts"))):
        real = os.path.join(source, "scripts", name)
        if not os.path.isfile(real):
            continue
        wrapper = os.path.join(scripts, name)
        with open(wrapper, "w", encoding="utf-8") as out:
            out.write(f'#!/bin/sh\nexec "{real}" "$@"\n')
        os.chmod(wrapper, 0o755)
    os.mkdir(os.path.join(folder, "home"))
    return folder


def environment(folder, build):
    """The environment a command runs with in the scratch folder."""
    env = dict(os.environ)
    for name in ("REDEZE_TRACKS", "XDG_DATA_HOME", "REDEZE_CMAKE_BUILD_DIR", "PYTHONPATH"):
        env.pop(name, None)
    env["HOME"] = os.path.join(folder, "home")
    env["REDEZE_BUILD_DIR"] = build
    env["PYTHONDONTWRITEBYTECODE"] = "1"
    return env


def remove(folder):
    shutil.rmtree(folder, ignore_errors=True)
