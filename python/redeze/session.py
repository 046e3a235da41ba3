"""redeze.Session: the simulation session itself (session/Csession.h), for
runs driven by the built-in autopilot or a plug-in, stepped or run in C++."""

import os

from redeze import _redeze, tracks
from redeze import options as checks
from redeze import vary as variations


def Session(
    track="default",
    frame_ms=16,
    seed=1,
    autopilot=None,
    autopilot_parameters="",
    caller=False,
    telemetry=None,
    trace=None,
    archive=None,
    vary=None,
):
    """A started session on a track of the build (or an archive).

    The driver: the basic autopilot; the plug-in library `autopilot` (a path;
    `autopilot_parameters` go to its redeze_create_autopilot_with); or, with
    caller=True, the commands given to step(steering, throttle).

    The session object: step(steering=0, throttle=0); run(laps=0, seconds=0,
    lap_timeout_s=0, stop_on_contact=False) steps in C++ until a limit and
    returns how it ended ("laps", "time", "lap_timeout", "contact" or "error",
    with .error saying why); reset(seed=None); finish() writes out the sinks;
    .state (a dict: frames, time_ms, pose, speed, lidars, commands, laps,
    contact, progress...), .laps (the judged laps), .has_centre_line,
    .centre_line_length_mm.

    vary: the car's variation, as redeze.Env's (drawn from the seed at every
    reset; .variation shows it, None for the model car); set_variation(
    redeze.vary.request(V)) changes it from the next reset on.

    ValueError for a bad option; RuntimeError when the session cannot start
    (the plug-in cannot be loaded, a sink cannot be written).
    """
    if autopilot is not None and caller:
        raise ValueError("give either autopilot or caller=True, not both")
    if autopilot_parameters and autopilot is None:
        raise ValueError("autopilot_parameters need an autopilot")
    driver = "caller" if caller else "plugin" if autopilot is not None else "basic"
    request = variations.request(vary)
    session = _redeze.Session(
        tracks.archive_of(track, archive),
        checks.frame_ms(frame_ms),
        checks.seed(seed),
        driver,
        os.fspath(autopilot) if autopilot is not None else "",
        str(autopilot_parameters),
        checks.sink(telemetry, "telemetry"),
        checks.sink(trace, "trace"),
    )
    if request is not None:
        session.set_variation(request)
        session.reset()
    return session
