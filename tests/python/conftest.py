"""The Python module's tests run against a build: REDEZE_BUILD_DIR (set by
CTest), else build/ beside the sources. The module is imported from
BUILD/python, and worker processes started by the tests find it through
PYTHONPATH."""

import os
import sys

import pytest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("REDEZE_BUILD_DIR") or os.path.join(REPO, "build")
MODULE_DIR = os.path.join(BUILD, "python")

sys.dont_write_bytecode = True
sys.path.insert(0, MODULE_DIR)
os.environ["PYTHONPATH"] = os.pathsep.join(p for p in [MODULE_DIR, os.environ.get("PYTHONPATH")] if p)
os.environ["REDEZE_BUILD_DIR"] = BUILD
os.environ["PYTHONDONTWRITEBYTECODE"] = "1"


@pytest.fixture(scope="session")
def build():
    return BUILD


@pytest.fixture(scope="session")
def example_plugin():
    path = os.path.join(BUILD, "examples", "libredeze_example_autopilot.so")
    assert os.path.isfile(path), f"build the example plug-in first: {path}"
    return path
