"""--version everywhere, from one number: every script prints "NAME VERSION"
with the VERSION of project() in CMakeLists.txt (exit 0, nothing else
done), and the scripts that drive the build's module print their --help and
--version without a build."""

import os
import re
import subprocess

import pytest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPTS = sorted(name for name in os.listdir(os.path.join(REPO, "scripts"))
                 if os.access(os.path.join(REPO, "scripts", name), os.X_OK))


def project_version():
    with open(os.path.join(REPO, "CMakeLists.txt")) as f:
        return re.search(r"^project\(redeze VERSION ([0-9.]+) ", f.read(), re.M).group(1)


def test_the_project_has_a_version():
    assert re.fullmatch(r"\d+\.\d+\.\d+", project_version())


@pytest.mark.parametrize("script", SCRIPTS)
def test_every_script_says_its_version(script, tmp_path):
    # An empty folder as the build: --version needs none, and builds none.
    env = dict(os.environ, REDEZE_BUILD_DIR=str(tmp_path / "no-build"))
    result = subprocess.run([os.path.join(REPO, "scripts", script), "--version"], cwd=tmp_path, env=env,
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    assert result.stdout == f"{script} {project_version()}\n"
    assert os.listdir(tmp_path) == []


BUILD = os.environ.get("REDEZE_BUILD_DIR") or os.path.join(REPO, "build")


@pytest.mark.parametrize("program", ["redeze", "redeze-headless", "redeze-track", "redeze-vehicle"])
def test_every_program_says_its_version(program, tmp_path):
    path = os.path.join(BUILD, program)
    if not os.path.isfile(path):
        pytest.skip(f"no {path}: REDEZE_BUILD_DIR names no build")
    # No display: the windowed program says its version without opening one.
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    result = subprocess.run([path, "--version"], cwd=tmp_path, env=env, capture_output=True, text=True,
                            timeout=60)
    assert result.returncode == 0, result.stderr
    assert result.stdout == f"{program} {project_version()}\n" and result.stderr == ""
    assert os.listdir(tmp_path) == []  # no telemetry file either


@pytest.mark.parametrize("script", ["evaluate", "sweep"])
def test_help_needs_no_build(script, tmp_path):
    env = dict(os.environ, REDEZE_BUILD_DIR=str(tmp_path / "no-build"))
    result = subprocess.run([os.path.join(REPO, "scripts", script), "--help"], cwd=tmp_path, env=env,
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith(f"usage: {script} ") and "--version" in result.stdout
    # Running still needs the build, and says so in one line.
    ran = subprocess.run([os.path.join(REPO, "scripts", script)], cwd=tmp_path, env=env, capture_output=True,
                         text=True, timeout=60)
    assert ran.returncode == 1 and len(ran.stderr.splitlines()) == 1
    assert "cannot import the redeze module" in ran.stderr
