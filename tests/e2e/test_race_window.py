#!/usr/bin/env python3
"""A race in the window (redeze --car ... --car ...): every car drawn in its
body colour; at the fixed step each car's telemetry and trace are byte for
byte the first lines of the runner's race with the same cars; F3, F4 act on
every car, F6 moves the on-board camera to the next car.

Runs end as a user ends them, by closing the window; deadlines in wall-clock
seconds, never a frame rate."""

import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import redeze_e2e as e2e  # noqa: E402
from test_fixed_step import count_lines, first_difference, read  # noqa: E402

STEP_MS = 16
# Car 1's lines before the window is closed: 4.8 s of simulated time, the
# cars through the first turn.
WANTED_LINES = 300
RUN_TIMEOUT = 600.0
REFERENCE_SECONDS = 100
# The bodies' colours of cars 2 and 3 (window/Crace_window.cpp), unlit.
CAR_COLOURS = {2: (208, 32, 32), 3: (32, 80, 224)}
CAR_FILES = {1: "", 2: ".car2", 3: ".car3"}


def runner_reference(args, cars, folder):
    """Each car's telemetry and trace of the runner's race with these cars."""
    result = subprocess.run([os.path.join(args.build_dir, "redeze-headless"), "--frame-ms", str(STEP_MS),
                             "--seconds", str(REFERENCE_SECONDS), "--telemetry", "reference.csv",
                             "--trace", "reference-trace.csv",
                             "--archive", os.path.join(args.build_dir, "sim.pk3")] + cars,
                            cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    if result.returncode not in (0, 2):
        raise e2e.TestFailure("the runner failed (%d): %s" % (result.returncode, result.stderr.decode()))
    return {car: (read(os.path.join(folder, "reference%s.csv" % mark)),
                  read(os.path.join(folder, "reference-trace%s.csv" % mark))) for car, mark in CAR_FILES.items()}


def coloured(image, colour):
    return image.count(0, 0, image.width, image.height, lambda c: c == colour)


def watched_race(args, checks, cars):
    folder = tempfile.mkdtemp(prefix="redeze-e2e-race-reference-")
    try:
        reference = runner_reference(args, cars, folder)
    finally:
        subprocess.run(["rm", "-rf", folder])
    with e2e.Session(args, "race-window", arguments=cars + ["--autostart", "--trace", "trace.csv"]) as s:
        s.find_window()
        drawn = s.wait_screenshot(lambda im: all(coloured(im, c) > 50 for c in CAR_COLOURS.values()), 120,
                                  "cars 2 and 3 drawn in their colours", label="race")
        checks.check(True, "every car is drawn, cars 2 and 3 in their body colours",
                     ", ".join("car %d: %d pixels" % (car, coloured(drawn, c)) for car, c in CAR_COLOURS.items()))

        def enough():
            if not s.program.running():
                raise e2e.TestFailure("program ended early (exit code %s); stderr: %s"
                                      % (s.program.process.returncode, s.program.stderr()))
            return count_lines(s.telemetry_path()) >= WANTED_LINES
        e2e.wait_until(enough, RUN_TIMEOUT, "%d telemetry lines of car 1" % WANTED_LINES, interval=0.2)
        s.close()
        code = s.program.wait_exit()
        checks.check(code == 0, "exit code 0 after closing the window", "exit code %s" % code)
        written = {car: (read(os.path.join(s.workdir, "telemetry_file%s.csv" % mark)),
                         read(os.path.join(s.workdir, "trace%s.csv" % mark))) for car, mark in CAR_FILES.items()}
    for car, (telemetry, trace) in written.items():
        lines = telemetry.count(b"\r\n")
        expected_telemetry, expected_trace = reference[car]
        checks.check(lines >= WANTED_LINES - 20 and expected_telemetry.startswith(telemetry),
                     "car %d's telemetry is byte for byte the runner's first %d lines" % (car, lines),
                     first_difference(telemetry, expected_telemetry))
        checks.check(trace.count(b"\n") == lines + 2 and expected_trace.startswith(trace),
                     "car %d's trace is byte for byte the runner's facts line, header and first %d lines"
                     % (car, lines),
                     first_difference(trace, expected_trace))


def speeds(s, car):
    """Car's telemetry speeds (m/s), its complete lines so far."""
    path = os.path.join(s.workdir, "telemetry_file%s.csv" % CAR_FILES[car])
    try:
        blob = read(path)
    except OSError:
        return []
    records, _ = e2e.parse_telemetry(blob[:blob.rfind(b"\r\n") + 2])
    return [r.speed for r in records]


def poses(s, car):
    """Car's (x_mm, z_mm) of each complete trace line so far."""
    try:
        blob = read(os.path.join(s.workdir, "trace%s.csv" % CAR_FILES[car]))
    except OSError:
        return []
    # The frames' lines, after the facts line and the header.
    lines = [line for line in blob[:blob.rfind(b"\n") + 1].decode().splitlines() if line[:1].isdigit()]
    return [tuple(line.split(",")[1:3]) for line in lines]


def keys_on_every_car(args, checks, cars):
    with e2e.Session(args, "race-window-keys", arguments=cars + ["--trace", "trace.csv"]) as s:
        s.find_window()
        e2e.wait_until(lambda: all(len(speeds(s, car)) >= 10 for car in CAR_FILES), 120,
                       "every car's telemetry to hold lines", interval=0.2)
        checks.check(all(max(speeds(s, car)) == 0 for car in CAR_FILES), "without --autostart every car waits")
        s.key("F3")
        e2e.wait_until(lambda: all(speeds(s, car) and speeds(s, car)[-1] > 0.5 for car in CAR_FILES), 120,
                       "every car to drive after F3", interval=0.2)
        checks.check(True, "F3 starts every car's autopilot")

        s.key("F11")
        s.wait_frames()
        onboard = s.screenshot("onboard-car-1")
        s.key("F6")
        s.wait_screenshot(lambda im: e2e.differing_pixels(onboard, im) > 0.3 * im.width * im.height, 60,
                          "the on-board camera on car 2 after F6", label="onboard-car-2")
        checks.check(True, "F6 moves the on-board camera to the next car")

        s.key("F4")
        e2e.wait_until(lambda: all(speeds(s, car)[-1] == 0 for car in CAR_FILES), 60,
                       "every car to stop after F4", interval=0.2)
        checks.check(True, "F4 stops every car")
        # F2: every car back on its place on the grid, where its first step stood.
        s.key("F2")
        e2e.wait_until(lambda: all(poses(s, car) and poses(s, car)[-1] == poses(s, car)[0] for car in CAR_FILES),
                       60, "every car back on the grid after F2", interval=0.2)
        checks.check(True, "F2 puts every car back on its place on the grid")
        s.close()
        code = s.program.wait_exit()
        checks.check(code == 0, "keys: exit code 0 after closing the window", "exit code %s" % code)


def scenario(args, checks):
    plugin = os.path.join(args.build_dir, "examples", "libredeze_example_autopilot.so")
    checks.require(os.path.isfile(plugin), "the example plug-in is built", plugin)
    cars = ["--car=", "--car=", "--car", plugin]
    watched_race(args, checks, cars)
    keys_on_every_car(args, checks, cars)


if __name__ == "__main__":
    e2e.run_main("e2e race window", __doc__, scenario)
