"""pip install . into a virtual environment (made with --system-site-packages,
so numpy and pip come from the system), then the package used from outside
the source tree: it must bring its extension and its track archives along.
The install reuses this build's folder (REDEZE_CMAKE_BUILD_DIR), so that it
only brings it up to date."""

import os
import re
import subprocess
import sys

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

DRIVE = """
import os, redeze
assert redeze.__file__.startswith(os.environ["VENV"]), redeze.__file__
env = redeze.Env("technical", seed=3)
obs, info = env.reset()
while info["laps"] < 1:
    obs, reward, terminated, truncated, info = env.step(redeze.basic_law(obs))
    assert not terminated and not truncated
print(redeze.track_names(), env.laps[0]["valid"])
"""


def test_pip_installs_a_package_that_drives_outside_the_tree(build, tmp_path):
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", "--without-pip", str(venv)], check=True)
    python = str(venv / "bin" / "python")
    # Neither the build's package nor its archives may be what the test finds.
    clean = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "REDEZE_BUILD_DIR")}
    subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "--no-deps", "--no-index", "-q", REPO],
                   check=True, cwd=tmp_path, env=dict(clean, REDEZE_CMAKE_BUILD_DIR=build), capture_output=True)
    # An empty user tracks folder: the package's own four are all it finds.
    (tmp_path / "user_tracks").mkdir()
    done = subprocess.run([python, "-c", DRIVE], cwd=tmp_path,
                          env=dict(clean, VENV=str(venv), REDEZE_TRACKS=str(tmp_path / "user_tracks")),
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "['default', 'fast', 'narrows', 'technical'] True\n"

    # One version: project()'s, in pip's metadata and in the package.
    with open(os.path.join(REPO, "CMakeLists.txt")) as f:
        version = re.search(r"^project\(redeze VERSION ([0-9.]+) ", f.read(), re.M).group(1)
    said = subprocess.run([python, "-c", "import importlib.metadata, redeze; "
                           "print(importlib.metadata.version('redeze'), redeze.__version__)"],
                          cwd=tmp_path, env=clean, capture_output=True, text=True)
    assert said.returncode == 0, said.stderr
    assert said.stdout == f"{version} {version}\n"
