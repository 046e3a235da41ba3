"""redeze.Session: the simulation session itself (session/Csession.h), for
runs driven by the built-in autopilot or a plug-in, stepped or run in C++."""

import os

from redeze import _redeze, tracks
from redeze import options as checks
from redeze import vary as variations


class Session(_redeze.Session):
    """A started session on a track of the build (or an archive).

    The driver: the basic autopilot; the plug-in library `autopilot` (a path;
    `autopilot_parameters` go to its redeze_create_autopilot_with); or, with
    caller=True, the commands given to step(steering, throttle).

    The session object: step(steering=0, throttle=0); run(laps=0, seconds=0,
    lap_timeout_s=0, stop_on_contact=False) steps in C++ until a limit and
    returns how it ended ("laps", "time", "lap_timeout", "contact" or "error",
    with .error saying why); reset(seed=None); finish() writes out the sinks;
    .state (a dict: frames, time_ms, pose (x_mm, z_mm, heading_deg and
    direction_deg, as redeze.Env's info), speed, lidars, commands, laps,
    contact, progress...), .laps (the judged laps), .has_centre_line,
    .centre_line_length_mm.

    vary: the car's variation, as redeze.Env's (drawn from the seed at every
    reset; .variation shows it, None for the model car); set_variation(
    redeze.vary.request(V)) changes it from the next reset on.

    isolate=True runs the plug-in in a process of its own
    (redeze-plugin-host): a crash, an abort, an exit(), a fork or a call
    longer than frame_timeout_s (wall seconds, default 10) ends the run in
    error (step raises RuntimeError, run returns "error", .error says why)
    and this process goes on, its files whole. The run's bytes are those of
    the plug-in in this process; each frame costs a round trip to the
    other process (the manual's docs/guides/autopilots.md gives the cost).
    Without it, a plug-in's exit() ends the interpreter with exit code 1,
    every session's files written out.

    ValueError for a bad option; RuntimeError when the session cannot start
    (the plug-in cannot be loaded, a sink cannot be written).
    """

    def __init__(
        self,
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
        isolate=False,
        frame_timeout_s=10.0,
    ):
        if autopilot is not None and caller:
            raise ValueError("give either autopilot or caller=True, not both")
        if checks.isolate(isolate) and autopilot is None:
            raise ValueError("isolate=True runs a plug-in in a process of its own: it needs an autopilot")
        if autopilot_parameters and autopilot is None:
            raise ValueError("autopilot_parameters need an autopilot")
        driver = "caller" if caller else "plugin" if autopilot is not None else "basic"
        request = variations.request(vary)
        super().__init__(
            tracks.archive_of(track, archive),
            checks.frame_ms(frame_ms),
            checks.seed(seed),
            driver,
            os.fspath(autopilot) if autopilot is not None else "",
            str(autopilot_parameters),
            checks.sink(telemetry, "telemetry"),
            checks.sink(trace, "trace"),
            isolate,
            tracks.plugin_host(),
            checks.frame_timeout(frame_timeout_s),
        )
        if request is not None:
            self.set_variation(request)
            self.reset()

    def step(self, steering=0.0, throttle=0.0):
        """One frame. With caller=True the car gets (steering, throttle), each
        clipped to [-1, 1] (steering > 0 turns right, throttle < 0 brakes);
        with an autopilot they are ignored and the autopilot drives.
        RuntimeError when the frame fails (a plug-in threw, a sink cannot be
        written): .error says why."""
        return super().step(steering, throttle)

    def run(self, laps=0, seconds=0.0, lap_timeout_s=0.0, stop_on_contact=False):
        """Steps in C++ (without the GIL) until the first limit: `laps`
        completed laps, `seconds` of simulated time, a lap (or the time before
        the first passage through the arch) longer than `lap_timeout_s`, or,
        with stop_on_contact, a wall contact; 0 for a limit that does not
        apply. Returns how it ended: "laps", "time", "lap_timeout", "contact",
        or "error" (a frame failed; .error says why)."""
        return super().run(laps, seconds, lap_timeout_s, stop_on_contact)

    def reset(self, seed=None):
        """Back to time 0, the car at rest at its start pose; seed: the lidars'
        noise seed from now on (None keeps the current one; ValueError for one
        outside 0 to 2**32 - 1). The telemetry and trace files start anew."""
        return super().reset(seed)

    def finish(self):
        """Writes out the telemetry and trace files; RuntimeError when one
        cannot be written."""
        return super().finish()

    def __repr__(self):
        return f"<redeze.Session frames={self.state['frames']}>"
