"""REDeze for Python: the simulator's car on its tracks, stepped a frame at a time.

    Env          one car, Gymnasium's conventions (reset, step, spaces)
    VectorEnv    n cars stepped by one call with batched arrays
    RaceEnv      a race of up to 8 cars, PettingZoo's parallel API conventions
    Session      the session itself, driven by the basic autopilot or a plug-in
    basic_law    the basic autopilot's law in Python, bit for bit
    track_names  the build's tracks, then the user's
    generated_track  a generated track's description and facts (Env(track="random") drives them)
    EnvOptions   the options every environment takes, declared and checked once
    usable_cpus  the CPUs this process may use: every thread and worker count's default

The package sits in BUILD/python/redeze and finds the build's archives from
there (REDEZE_BUILD_DIR names another build). See the manual's docs/guides/python.md.
__version__ is the project's version, as every program's --version says it.
"""

from redeze._version import __version__
from redeze.basic_law import basic_law
from redeze.cpus import usable_cpus
from redeze.env import Env
from redeze.env_options import EnvOptions
from redeze.race_env import RaceEnv
from redeze.random_tracks import generated_track
from redeze.session import Session
from redeze.spaces import Box
from redeze.tracks import build_folder, track_names
from redeze.vector_env import VectorEnv

__all__ = ["Env", "VectorEnv", "RaceEnv", "EnvOptions", "Session", "Box", "basic_law", "track_names",
           "build_folder", "generated_track", "usable_cpus"]
