#!/usr/bin/env python3
"""The first command on a slow machine: the no-argument program under Mesa's
software OpenGL, with two CPU-bound processes beside it, draws few frames a
second, yet after F3 the basic autopilot laps. A drawn frame longer than the
variable step handles is simulated in sub-steps of at most 16 ms
(app/Ccatch_up.h), so the telemetry's time never advances by more than the
longest frame the variable step takes whole (40 ms) from one line to the
next, whatever the drawing speed.

The overview camera keeps its first picture (the whole track), the one a new
user sees. Every wait is a condition with a deadline in wall-clock seconds;
how many frames a second the machine draws is only reported."""

import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import redeze_e2e as e2e  # noqa: E402


LAPS = 3
LAPS_TIMEOUT = 30.0  # wall seconds from F3 to the third lap line
LONGEST_STEP_MS = 40  # the longest frame the variable step takes whole
BUSY_PROCESSES = 2


class Busy_processes:
    """CPU-bound processes beside the program for as long as the block lasts
    (ended with the test process even when it is killed)."""

    def __init__(self, count):
        self.count = count
        self.processes = []

    def __enter__(self):
        for _ in range(self.count):
            self.processes.append(subprocess.Popen([sys.executable, "-c", "while True: pass"],
                                                   preexec_fn=e2e._die_with_parent))
        return self

    def __exit__(self, *exc):
        for p in self.processes:
            p.kill()
        for p in self.processes:
            p.wait()
        return False


def scenario(args, checks):
    with Busy_processes(BUSY_PROCESSES), e2e.Session(args, "busy-machine-laps") as s:
        s.find_window()
        caption = s.wait_fps_caption()
        checks.note("frames per second before F3 (caption): %s" % caption.group("fps"))

        pressed = time.monotonic()
        s.key("F3")

        def laps():
            if not s.program.running():
                raise e2e.TestFailure("program ended while waiting for lap lines (exit code %s)"
                                      % s.program.process.returncode)
            return len(s.program.lap_lines()) >= LAPS
        try:
            e2e.wait_until(laps, LAPS_TIMEOUT, "%d lap lines within %.0f s of F3" % (LAPS, LAPS_TIMEOUT),
                           interval=0.1)
        except e2e.TestFailure:
            records = s.telemetry_records()
            checks.note("lap lines: %r" % s.program.lap_lines())
            if records:
                checks.note("last telemetry line: %s" % ";".join(records[-1].text))
            s.shots.append(("no-laps", s.screenshot()))
            raise
        took = time.monotonic() - pressed
        lap_lines = s.program.lap_lines()
        checks.note("lap lines %.1f s after F3: %r" % (took, lap_lines))
        checks.note("caption: %s" % s.caption())
        numbers = [int(m.group("n")) if m else None for m in map(e2e.LAP_LINE.match, lap_lines)]
        checks.check(numbers[:LAPS] == list(range(1, LAPS + 1)),
                     "the lap lines are '#1 ...' to '#%d ...'" % LAPS, repr(lap_lines))

        s.close()
        code = s.program.wait_exit()
        checks.check(code == 0, "exit code 0 after closing the window", "exit code %s" % code)

        with open(s.telemetry_path(), "rb") as f:
            records, malformed = e2e.parse_telemetry(f.read())
    checks.check(not malformed, "every telemetry line is well formed",
                 "%d malformed, first: %r" % (len(malformed), malformed[:1]) if malformed else
                 "%d lines" % len(records))
    # The first frame measures from the engine's start; from then on each
    # line is one step of the simulation.
    steps = [b.time_ms - a.time_ms for a, b in zip(records[1:], records[2:])]
    checks.check(steps and min(steps) >= 0 and max(steps) <= LONGEST_STEP_MS,
                 "after the first frame the simulated time advances by 0 to %d ms per telemetry line"
                 % LONGEST_STEP_MS,
                 "steps %s..%s ms over %d lines" % (min(steps, default=None), max(steps, default=None),
                                                    len(records)))
    driving = [r for r in records if r.throttle != 0]
    # F3 stops the car and restarts its motion's time base at the step where
    # the key acts: the first driven step starts from rest, whichever frame
    # the key came in.
    checks.check(driving and driving[0].speed <= 0.1,
                 "after F3 the car starts from rest (at most 0.1 m/s on the first driven line)",
                 ";".join(driving[0].text) if driving else "no driven line")
    if driving:
        span = driving[-1].time_ms - driving[0].time_ms
        checks.note("%d telemetry lines over %.1f s of simulated driving" % (len(driving), span / 1000.0))
    counts = [r.laps for r in records]
    checks.check(counts == sorted(counts) and counts[-1] >= LAPS,
                 "the telemetry's lap count rises to at least %d" % LAPS, "last %s" % counts[-1:])


if __name__ == "__main__":
    e2e.run_main("busy_machine_laps", __doc__.splitlines()[0], scenario)
