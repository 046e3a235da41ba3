#!/usr/bin/env python3
"""The window with a plug-in in a process of its own: `redeze --autopilot LIB
--isolate --step-ms 16 --autostart` drives the car as it drives with the
plug-in in the window's own process (its telemetry and trace byte for byte the
first lines of the in-process runner's, the car seen moving); a plug-in that
aborts (at the fixed step and at the variable one) ends the window by itself
with exit code 1 and one line naming it, and the telemetry's lines whole,
where in the window's own process it took the window down. Deadlines in
wall-clock seconds, never a frame rate."""

import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import redeze_e2e as e2e  # noqa: E402

STEP_MS = 16
WANTED_LINES = 400
RUN_TIMEOUT = 600.0


def read(path):
    with open(path, "rb") as f:
        return f.read()


def scenario(args, checks):
    example = os.path.join(args.build_dir, "examples", "libredeze_example_autopilot.so")
    crashing = os.path.join(args.build_dir, "tests", "plugins", "libfaulty_plugin_compute_crashes.so")
    folder = tempfile.mkdtemp(prefix="redeze-e2e-isolated-")
    reference = os.path.join(folder, "reference.csv")
    reference_trace = os.path.join(folder, "reference-trace.csv")
    subprocess.run([os.path.join(args.build_dir, "redeze-headless"), "--frame-ms", str(STEP_MS), "--seconds", "60",
                    "--autopilot", example, "--telemetry", reference, "--trace", reference_trace,
                    "--archive", os.path.join(args.build_dir, "sim.pk3")],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)

    arguments = ["--autopilot", example, "--isolate", "--step-ms", str(STEP_MS), "--autostart", "--trace", "trace.csv"]
    with e2e.Session(args, "isolated-window", arguments=arguments) as s:
        s.find_window()

        def lines_at_least(wanted):
            def enough():
                if not s.program.running():
                    raise e2e.TestFailure("program ended early: %s" % s.program.stderr())
                try:
                    return read(s.telemetry_path()).count(b"\r\n") >= wanted
                except OSError:
                    return False
            e2e.wait_until(enough, RUN_TIMEOUT, "%d telemetry lines" % wanted, interval=0.2)
        lines_at_least(100)
        start = s.screenshot("driving")
        lines_at_least(WANTED_LINES)
        moved = s.screenshot("moving")
        checks.check(e2e.differing_pixels(start, moved) > 50, "the isolated plug-in's car is seen moving",
                     "%d pixels changed" % e2e.differing_pixels(start, moved))
        s.close()
        code = s.program.wait_exit()
        checks.check(code == 0, "exit code 0 after closing the window", "exit code %s" % code)
        telemetry = read(s.telemetry_path())
        trace = read(os.path.join(s.workdir, "trace.csv"))
    lines = telemetry.count(b"\r\n")
    checks.check(lines >= WANTED_LINES and read(reference).startswith(telemetry),
                 "the window's telemetry is byte for byte the in-process runner's first %d lines" % lines)
    checks.check(trace.count(b"\n") == lines + 2 and read(reference_trace).startswith(trace),
                 "the window's trace is byte for byte the runner's facts, header and first %d lines" % lines)

    for step in (["--step-ms", str(STEP_MS)], []):
        what = "at the fixed step" if step else "at the variable step"
        arguments = ["--autopilot", crashing, "--isolate", "--autostart"] + step
        with e2e.Session(args, "isolated-window-crash", arguments=arguments) as s:
            code = s.program.wait_exit(timeout=RUN_TIMEOUT)
            err = s.program.stderr().strip()
            checks.check(code == 1, "an isolated plug-in that aborts ends the window %s with exit 1" % what,
                         "exit code %s" % code)
            checks.check("\n" not in err and "in its own process was killed by signal 6 (Aborted)" in err
                         and "faulty_plugin_compute_crashes" in err,
                         "one line %s names the plug-in and its end" % what, err)
            telemetry = read(s.telemetry_path())
            checks.check(telemetry.endswith(b"\r\n") and telemetry.count(b"\r\n") >= 1,
                         "the telemetry %s ends with a whole line" % what, repr(telemetry[-40:]))
    subprocess.run(["rm", "-rf", folder])


if __name__ == "__main__":
    e2e.run_main("e2e isolated window", __doc__, scenario)
