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
    remote       a client of the simulator's server (standard library only): RemoteClient, RemoteEnv

The package sits in BUILD/python/redeze and finds the build's archives from
there (REDEZE_BUILD_DIR names another build). See the manual's docs/guides/python.md.
__version__ is the project's version, as every program's --version says it.
"""

# The names are imported when first used (PEP 562), so that redeze.remote,
# which needs only the standard library, imports on a machine without numpy
# or the compiled module.
_WHERE = {"__version__": "redeze._version", "basic_law": "redeze.basic_law", "usable_cpus": "redeze.cpus",
          "Env": "redeze.env", "EnvOptions": "redeze.env_options", "RaceEnv": "redeze.race_env",
          "generated_track": "redeze.random_tracks", "Session": "redeze.session", "Box": "redeze.spaces",
          "build_folder": "redeze.tracks", "track_names": "redeze.tracks", "VectorEnv": "redeze.vector_env"}


def __getattr__(name):
    import importlib
    if name in _WHERE:
        value = getattr(importlib.import_module(_WHERE[name]), name)
        globals()[name] = value
        return value
    # A submodule (redeze.random_tracks, ...), as an eager import made it an attribute.
    if not name.startswith("_"):
        try:
            return importlib.import_module("redeze." + name)
        except ModuleNotFoundError as missing:
            if missing.name != "redeze." + name:
                raise
    raise AttributeError("module 'redeze' has no attribute %r" % name)


def __dir__():
    return sorted(list(globals()) + list(_WHERE))


__all__ = ["Env", "VectorEnv", "RaceEnv", "EnvOptions", "Session", "Box", "basic_law", "track_names",
           "build_folder", "generated_track", "usable_cpus"]
