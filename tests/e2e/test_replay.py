#!/usr/bin/env python3
"""Replays in the window: a run recorded by the headless runner (--record)
played back with the player's keys, each checked on the console line it
prints and in screenshots: Space pauses (the picture then stands still) and
plays on, Right and Left step a frame, + and - change the speed, Home goes
to the start (the car at its start pose's pixel), C to the first wall
contact (the red WALL mark shown), End to the last frame, and Space there
plays again from the start. Closing the window ends the program (exit 0).
Then bad replay files: each ends the program with one line and exit 1
before any window opens; a file cut off in its last frame plays with a
warning line. Last, a race's two files play together."""

import os
import re
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import redeze_e2e as e2e  # noqa: E402

FRAME_MS = 60
SECONDS = 60
STATUS = re.compile(r"^replay: (?P<what>[^:]+): frame (?P<frame>\d+) of (?P<last>\d+), (?P<time>[0-9.]+) s, "
                    r"(?P<speed>x[0-9/]+), (?P<state>playing|paused)$")
# The WALL mark's place (display/Capp_judgement.cpp).
WALL_MARK = (10, 154, 110, 190)


def record(args, folder, name, archive, frame_ms, seconds):
    """A run of the basic autopilot recorded as a replay file and a trace."""
    replay = os.path.join(folder, name + ".replay")
    trace = os.path.join(folder, name + ".csv")
    subprocess.run([os.path.join(args.build_dir, "redeze-headless"), "--frame-ms", str(frame_ms), "--seconds",
                    str(seconds), "--record", replay, "--trace", trace, "--archive", archive,
                    "--telemetry", os.path.join(folder, name + "-telemetry.csv")],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False, timeout=300)
    with open(trace) as f:
        # The frames' lines, after the facts line and the header.
        rows = [line.rstrip("\n").split(",") for line in f if line[:1].isdigit()]
    return replay, trace, rows


def pixels_of(args, archive, points):
    """Window pixels of floor points in the first overview (tests/e2e/overview_pixel.cpp)."""
    words = [os.path.join(args.build_dir, "overview_pixel"), archive]
    for x, z in points:
        words += [str(x), str(z)]
    out = subprocess.run(words, stdout=subprocess.PIPE, check=True, timeout=120).stdout.decode().split()
    return [(int(out[i]), int(out[i + 1])) for i in range(0, len(out), 2)]


def dark_near(image, pixel, reach=10):
    x, y = pixel
    return image.count(x - reach, y - reach, x + reach + 1, y + reach + 1, e2e.is_dark)


def status_lines(s):
    return [m for m in (STATUS.match(line) for line in s.program.stdout_lines()) if m]


def press(s, key, what):
    """Presses key and waits for the player's line that answers it."""
    before = len(status_lines(s))
    s.key(key)
    lines = e2e.wait_until(lambda: status_lines(s)[before:] or None, 60, "the player's line after " + key)
    line = lines[-1]
    if line.group("what") != what:
        raise e2e.TestFailure("after %s the player said %r" % (key, line.group(0)))
    return line


def keys(args, checks, folder):
    archive = os.path.join(args.build_dir, "sim.pk3")
    replay, _, rows = record(args, folder, "run", archive, FRAME_MS, SECONDS)
    contact = next(k for k in range(1, len(rows)) if rows[k][12] == "1" and rows[k - 1][12] == "0") + 1
    pose = {k: (float(rows[k - 1][1]), float(rows[k - 1][2])) for k in range(1, len(rows) + 1)}
    with e2e.Session(args, "replay-keys", arguments=["--replay", replay]) as s:
        s.find_window()
        s.wait_fps_caption()
        line = press(s, "space", "paused")
        paused_at = int(line.group("frame"))
        checks.check(line.group("state") == "paused" and int(line.group("last")) == len(rows),
                     "Space pauses the replay", line.group(0))
        first = s.screenshot("paused")
        time.sleep(1.0)
        checks.check(e2e.differing_pixels(first, s.screenshot("paused-later")) == 0,
                     "paused, the picture stands still")
        start_pixel, paused_pixel = pixels_of(args, archive, [(8600, -5000), pose[paused_at]])

        line = press(s, "Right", "forward")
        checks.check(int(line.group("frame")) == paused_at + 1, "Right: one frame forward", line.group(0))
        press(s, "Left", "back")
        line = press(s, "Left", "back")
        checks.check(int(line.group("frame")) == paused_at - 1, "Left: one frame back", line.group(0))
        line = press(s, "plus", "speed x2")
        checks.check(line.group("speed") == "x2", "+ doubles the speed", line.group(0))
        press(s, "minus", "speed x1")
        line = press(s, "minus", "speed x1/2")
        checks.check(line.group("speed") == "x1/2", "- halves it", line.group(0))

        line = press(s, "Home", "start")
        checks.check(int(line.group("frame")) == 0, "Home: the start", line.group(0))
        # The car's dark body where its pose projects, and not where it was
        # (the black centre line runs near both places).
        home = s.wait_screenshot(lambda i: dark_near(i, start_pixel) > dark_near(first, start_pixel) + 15, 60,
                                 "the car at its start pose's pixel", label="home")
        checks.check(dark_near(first, paused_pixel) > dark_near(home, paused_pixel) + 15,
                     "paused, the car was drawn at its recorded pose's pixel %r" % (paused_pixel,),
                     "%d dark pixels there, %d without the car" % (dark_near(first, paused_pixel),
                                                                  dark_near(home, paused_pixel)))
        checks.check(True, "after Home the car is drawn at its start pose's pixel %r" % (start_pixel,))

        line = press(s, "c", "wall contact")
        checks.check(int(line.group("frame")) == contact, "C: the first wall contact", line.group(0))
        wall = s.wait_screenshot(lambda i: i.count(*WALL_MARK, e2e.is_red) >= 40, 60, "the WALL mark", label="wall")
        checks.check(wall is not None, "the WALL mark shows at the contact")

        line = press(s, "End", "end")
        checks.check(int(line.group("frame")) == len(rows) and line.group("state") == "paused",
                     "End: the last frame, paused", line.group(0))
        line = press(s, "space", "playing")
        checks.check(int(line.group("frame")) == 0 and line.group("state") == "playing",
                     "Space at the end plays again from the start", line.group(0))
        s.close()
        code = s.program.wait_exit()
        checks.check(code == 0, "closing the window ends the replay with exit code 0", "exit code %s" % code)


def bad_files(args, checks, folder):
    archive = os.path.join(args.build_dir, "sim.pk3")
    good, trace, _ = record(args, folder, "short", archive, 16, 2)
    other, _, _ = record(args, folder, "technical", os.path.join(args.build_dir, "tracks", "technical.pk3"), 16, 8)
    with open(good, "rb") as f:
        blob = f.read()
    files = {"cut.replay": blob[:-30], "garbage.replay": b"\x00\x01hello\n", "empty.replay": b"",
             "header.csv": b"\n".join(open(trace, "rb").read().split(b"\n")[:2]) + b"\n"}
    for name, content in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)
    bad = [
        ("missing.replay", "cannot be read: No such file or directory"),
        ("garbage.replay", "neither a replay file"),
        ("empty.replay", "neither a replay file"),
        ("header.csv", "no frame"),
        (folder, "is a folder, not a file"),
        (other, "it was recorded on another track ('technical.pk3')"),
    ]
    with e2e.Session(args, "replay-bad-files", start=False) as s:
        for name, reason in bad:
            path = os.path.join(folder, name)
            result = subprocess.run([os.path.join(args.build_dir, "redeze"), "--replay", path, "--archive", archive],
                                    cwd=s.workdir, env=s.xvfb.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    stdin=subprocess.DEVNULL, timeout=120)
            err = result.stderr.decode(errors="replace")
            windows = s.x("xdotool", "search", "--name", "REDeze", check=False).stdout.split()
            checks.check(result.returncode == 1 and err.count("\n") == 1 and reason in err and not windows,
                         "replay %s: one line, exit 1, no window" % os.path.basename(name),
                         "exit %d, %r" % (result.returncode, err))
        s.program = e2e.Program(os.path.join(args.build_dir, "redeze"), s.workdir, s.xvfb.env(),
                                ["--replay", os.path.join(folder, "cut.replay")])
        s.program.start()
        s.find_window()
        warned = e2e.wait_until(lambda: "warning:" in s.program.stderr() or None, 60, "the warning line")
        checks.check(warned and "ends in the middle of frame" in s.program.stderr(),
                     "a file cut off in its last frame plays with a warning line", s.program.stderr())
        s.close()
        checks.check(s.program.wait_exit() == 0, "and its window closes with exit code 0")


def race(args, checks, folder):
    """A race recorded by the runner (one file per car) plays with every car."""
    archive = os.path.join(args.build_dir, "sim.pk3")
    first = os.path.join(folder, "race.replay")
    subprocess.run([os.path.join(args.build_dir, "redeze-headless"), "--car=", "--car=", "--seconds", "3",
                    "--record", first, "--archive", archive, "--telemetry", os.path.join(folder, "race.csv")],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False, timeout=300)
    second = os.path.join(folder, "race.car2.replay")
    with e2e.Session(args, "replay-race", arguments=["--replay", first, "--replay", second]) as s:
        s.find_window()
        e2e.wait_until(lambda: any("a race of 2 cars" in line for line in s.program.stdout_lines()), 60,
                       "the race's line")
        s.wait_fps_caption()
        s.screenshot("race")
        s.close()
        code = s.program.wait_exit()
    checks.check(code == 0, "a race's two files play together, and close with exit code 0", "exit %s" % code)


def scenario(args, checks):
    folder = os.path.join(args.build_dir, "e2e-replay-files")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    try:
        keys(args, checks, folder)
        bad_files(args, checks, folder)
        race(args, checks, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    e2e.run_main("replay", __doc__.split("\n")[0], scenario)
