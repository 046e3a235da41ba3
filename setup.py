"""The CMake step of `pip install .` (pyproject.toml says the rest).

Configures the project in build/pip (or $REDEZE_CMAKE_BUILD_DIR, an existing
build folder, which is then only brought up to date), builds the Python
module's target (the extension and the track archives it depends on), and
puts into the wheel what the build's python/redeze holds (the package's
files and the extension) with the archives under redeze/tracks and the
plug-in host program (redeze-plugin-host) in redeze/, where the installed
package looks for them. setuptools' own files go under
build/pip-setuptools, not into the source tree.
"""

import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py
from setuptools.command.egg_info import egg_info

SOURCE = os.path.dirname(os.path.abspath(__file__))
SETUPTOOLS_FILES = os.path.join("build", "pip-setuptools")


def project_version():
    """The VERSION of project() in CMakeLists.txt, the one place it is written."""
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(r"^project\(redeze VERSION ([0-9][0-9.]*)[ )]", f.read(), re.M)
    if not found:
        raise SystemExit("setup.py: CMakeLists.txt has no 'project(redeze VERSION ...)' line")
    return found.group(1)


class cmake_build_py(build_py):
    """Builds the module with CMake and copies the package from the build."""

    def run(self):
        build = os.environ.get("REDEZE_CMAKE_BUILD_DIR") or os.path.join(SOURCE, "build", "pip")
        if not os.path.isfile(os.path.join(build, "CMakeCache.txt")):
            generator = ["-G", "Ninja"] if shutil.which("ninja") else []
            subprocess.run(["cmake", "-S", SOURCE, "-B", build, *generator, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                            "-DREDEZE_TESTS=OFF", "-DREDEZE_BENCH=OFF", f"-DPython_EXECUTABLE={sys.executable}"],
                           check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 1)
        subprocess.run(["cmake", "--build", build, "--target", "redeze_python", "redeze-plugin-host", "-j", jobs],
                       check=True)

        package = os.path.join(self.build_lib, "redeze")
        if os.path.isdir(package):
            shutil.rmtree(package)
        shutil.copytree(os.path.join(build, "python", "redeze"), package,
                        ignore=shutil.ignore_patterns("__pycache__", "*.pyc"))
        tracks = os.path.join(package, "tracks")
        os.makedirs(tracks)
        for archive in glob.glob(os.path.join(build, "tracks", "*.pk3")):
            shutil.copy2(archive, tracks)
        # The host program of plug-ins in a process of their own (isolate=True).
        shutil.copy2(os.path.join(build, "redeze-plugin-host"), package)


class egg_info_outside(egg_info):
    """Keeps redeze.egg-info out of the source tree."""

    def initialize_options(self):
        super().initialize_options()
        os.makedirs(os.path.join(SOURCE, SETUPTOOLS_FILES), exist_ok=True)
        self.egg_base = SETUPTOOLS_FILES


class binary_distribution(Distribution):
    """The wheel holds an extension: tagged for this Python and platform."""

    def has_ext_modules(self):
        return True


setup(
    version=project_version(),
    cmdclass={"build_py": cmake_build_py, "egg_info": egg_info_outside},
    distclass=binary_distribution,
    options={"build": {"build_base": SETUPTOOLS_FILES}, "bdist_wheel": {"bdist_dir": os.path.join(SETUPTOOLS_FILES, "wheel")}},
)
