#!/usr/bin/env python3
"""Watched = measured: with --step-ms the window's simulation advances in
steps of exactly that much simulated time whatever the drawing speed, so
its telemetry and trace are byte for byte the first lines of the headless
runner's with the same autopilot, seed, step and car variation, on an idle
machine and on one whose every core is kept busy by another process. Then the keys at a
fixed step: without --autostart the car waits; F3 starts the autopilot with
its first motion step exactly one step long, as the runner's; F11 and F10
switch the cameras. Finally the runner's judgement in the window: a lap that
went nowhere is marked "invalid".

Runs are ended as a user ends them, by closing the window; the window runs
until its telemetry holds enough lines (deadlines in wall-clock seconds,
never a frame rate)."""

import os
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import redeze_e2e as e2e  # noqa: E402


STEP_MS = 16
# Lines the window must write before it is closed: 12.8 s of simulated time,
# a lap and a half of the basic autopilot.
WANTED_LINES = 800
RUN_TIMEOUT = 600.0
REFERENCE_SECONDS = 300  # the runner's run, longer than any window run
# Where the judgement marks the newest lap row (display/Capp_judgement.cpp).
NEWEST_LAP_MARK = (210, 10, 310, 46)


def count_lines(path):
    try:
        with open(path, "rb") as f:
            return f.read().count(b"\r\n")
    except OSError:
        return 0


def read(path):
    with open(path, "rb") as f:
        return f.read()


def runner_reference(args, arguments, folder):
    """The runner's telemetry, trace and stdout for the same options."""
    telemetry = os.path.join(folder, "reference.csv")
    trace = os.path.join(folder, "reference-trace.csv")
    result = subprocess.run([os.path.join(args.build_dir, "redeze-headless"), "--frame-ms", str(STEP_MS),
                             "--seconds", str(REFERENCE_SECONDS), "--telemetry", telemetry, "--trace", trace,
                             "--archive", os.path.join(args.build_dir, "sim.pk3")] + arguments,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    if result.returncode not in (0, 2):
        raise e2e.TestFailure("the runner failed (%d): %s" % (result.returncode, result.stderr.decode()))
    laps = [l for l in result.stdout.decode().split("\n") if l.startswith("#")]
    return read(telemetry), read(trace), laps


class Cpu_hogs:
    """One busy process per core for as long as the block lasts (ended with
    the test process even when it is killed)."""

    def __enter__(self):
        self.processes = [subprocess.Popen([sys.executable, "-c", "while True: pass"],
                                           preexec_fn=e2e._die_with_parent)
                          for _ in range(len(os.sched_getaffinity(0)))]
        return self

    def __exit__(self, *exc):
        for p in self.processes:
            p.kill()
        for p in self.processes:
            p.wait()
        return False


def compare_with_runner(args, checks, label, arguments, wanted=WANTED_LINES):
    folder = tempfile.mkdtemp(prefix="redeze-e2e-reference-")
    try:
        reference, reference_trace, reference_laps = runner_reference(args, arguments, folder)
    finally:
        subprocess.run(["rm", "-rf", folder])
    window_arguments = ["--step-ms", str(STEP_MS), "--autostart", "--trace", "trace.csv"] + arguments
    with e2e.Session(args, "fixed-step-" + label, arguments=window_arguments) as s:
        s.find_window()
        started = time.monotonic()

        def enough():
            if not s.program.running():
                raise e2e.TestFailure("program ended early (exit code %s); stderr: %s"
                                      % (s.program.process.returncode, s.program.stderr()))
            return count_lines(s.telemetry_path()) >= wanted
        e2e.wait_until(enough, RUN_TIMEOUT, "%d telemetry lines" % wanted, interval=0.2)
        wall = time.monotonic() - started
        s.close()
        code = s.program.wait_exit()
        checks.check(code == 0, "%s: exit code 0 after closing the window" % label, "exit code %s" % code)
        telemetry = read(s.telemetry_path())
        trace = read(os.path.join(s.workdir, "trace.csv"))
        laps = s.program.lap_lines()

    lines = telemetry.count(b"\r\n")
    checks.note("%s: %d steps (%.1f s simulated) in %.1f s of wall time from the window's appearance"
                % (label, lines, lines * STEP_MS / 1000.0, wall))
    checks.check(lines >= wanted and telemetry.endswith(b"\r\n"),
                 "%s: the window wrote at least %d whole telemetry lines" % (label, wanted), "%d" % lines)
    checks.check(len(telemetry) <= len(reference) and reference.startswith(telemetry),
                 "%s: the window's telemetry is byte for byte the runner's first %d lines" % (label, lines),
                 first_difference(telemetry, reference))
    trace_lines = trace.count(b"\n")
    checks.check(trace_lines == lines + 2 and reference_trace.startswith(trace),
                 "%s: the window's trace is byte for byte the runner's facts line, header and first %d lines"
                 % (label, lines),
                 "%d trace lines; %s" % (trace_lines, first_difference(trace, reference_trace)))
    checks.check(laps == reference_laps[:len(laps)],
                 "%s: the lap lines are the runner's first %d" % (label, len(laps)), "%r" % laps)


def first_difference(a, b):
    n = min(len(a), len(b))
    for i in range(n):
        if a[i] != b[i]:
            line = a.count(b"\n", 0, i) + 1
            return "first difference at byte %d, line %d" % (i, line)
    return "no difference in the first %d bytes" % n


def keys_at_a_fixed_step(args, checks):
    with e2e.Session(args, "fixed-step-keys", arguments=["--step-ms", str(STEP_MS)]) as s:
        s.find_window()
        s.wait_frames()
        records = s.telemetry_records()
        checks.check(records and all(r.text[2] == "0.000000" and r.throttle == 0 for r in records),
                     "without --autostart the car waits (speed and throttle 0)", "%d lines" % len(records))
        checks.check(records and all(r.time_ms == (i + 1) * STEP_MS for i, r in enumerate(records)),
                     "step k is written at time k * %d ms" % STEP_MS)

        # F3: the autopilot's restart call and the motion model's time base are
        # the latest step's time, so the first motion step is 16 ms long: the
        # same speed as the runner's first frame at full throttle.
        s.key("F3")

        def driving():
            return any(r.speed > 0 for r in s.telemetry_records())
        e2e.wait_until(driving, 120, "the car to move after F3", interval=0.2)
        records = s.telemetry_records()
        first = next(i for i, r in enumerate(records) if r.speed > 0)
        checks.note("first moving step: %s" % ";".join(records[first].text))
        checks.check(records[first].text[2] == "0.018240" and records[first].text[5] == "1.000000",
                     "the first step after F3 moves the car as the runner's first frame (0.018240 m/s at full "
                     "throttle)", ";".join(records[first].text))
        checks.check(all(r.time_ms == (i + 1) * STEP_MS for i, r in enumerate(records)),
                     "still one line per step, every %d ms of simulated time" % STEP_MS)

        # F11, F10: the cameras switch at a fixed step too.
        overview = s.screenshot("overview")
        s.key("F11")
        s.wait_screenshot(lambda im: e2e.differing_pixels(overview, im) > 0.5 * 1800 * 1000, 60,
                          "the on-board picture after F11", label="onboard")
        s.key("F10")
        s.wait_screenshot(lambda im: e2e.differing_pixels(overview, im) < 0.1 * 1800 * 1000, 60,
                          "the overview again after F10", label="overview-again")
        checks.check(True, "F11 and F10 switch the cameras at a fixed step")

        s.close()
        code = s.program.wait_exit()
        checks.check(code == 0, "keys: exit code 0 after closing the window", "exit code %s" % code)


def judged_run(args, checks):
    """A plug-in that times laps without going round (it circles under the
    arch): the window marks each such lap "invalid" in red beside its row,
    as the runner judges it."""
    plugin = os.path.join(args.build_dir, "tests", "plugins", "libdriving_plugin_circle.so")
    if not checks.check(os.path.isfile(plugin), "the circling test plug-in is built", plugin):
        return
    arguments = ["--step-ms", str(STEP_MS), "--autostart", "--autopilot", plugin]
    with e2e.Session(args, "fixed-step-judged", arguments=arguments) as s:
        s.find_window()

        def lap_printed():
            if not s.program.running():
                raise e2e.TestFailure("program ended early; stderr: %s" % s.program.stderr())
            return s.program.lap_lines()
        e2e.wait_until(lap_printed, RUN_TIMEOUT, "a lap line of the circling plug-in", interval=0.2)
        marked = s.wait_screenshot(lambda im: im.count(*NEWEST_LAP_MARK, e2e.is_red) > 20, 60,
                                   "a red mark beside the newest lap row", label="invalid-lap")
        checks.check(marked.count(*NEWEST_LAP_MARK, e2e.is_red) > 20,
                     "a lap that went nowhere is marked invalid beside its row",
                     "%d red pixels; laps %r" % (marked.count(*NEWEST_LAP_MARK, e2e.is_red), s.program.lap_lines()))
        s.close()
        code = s.program.wait_exit()
        checks.check(code == 0, "judged run: exit code 0 after closing the window", "exit code %s" % code)


def scenario(args, checks):
    plugin = os.path.join(args.build_dir, "examples", "libredeze_example_autopilot.so")
    checks.require(os.path.isfile(plugin), "the example plug-in is built", plugin)
    compare_with_runner(args, checks, "basic-seed-7-idle", ["--seed", "7"])
    compare_with_runner(args, checks, "plugin-idle", ["--autopilot", plugin])
    # A varied car watched is the runner's varied car (5 s of it).
    compare_with_runner(args, checks, "basic-race-day-seed-5", ["--seed", "5", "--vary", "race-day"], wanted=300)
    with Cpu_hogs():
        compare_with_runner(args, checks, "plugin-seed-3-busy", ["--autopilot", plugin, "--seed", "3"])
    keys_at_a_fixed_step(args, checks)
    judged_run(args, checks)


if __name__ == "__main__":
    e2e.run_main("e2e fixed step", __doc__, scenario)
