#!/usr/bin/env python3
"""The CPU camera renderer (camera/Ccamera_renderer.h) against the window's
own on-board view, pixel by pixel.

The real program's on-board camera (F11) under Xvfb with Mesa's software
renderer, and camera_picture's picture of the same camera at the same pose
and size (1800 x 1000, 72 degrees high), are compared below the panel: at
known pixels of the sky, the walls, the arch, the floor and the painted
lines, within 24 steps per channel (the floor's texture is sampled nearest
on the CPU and bilinearly by the window's driver, and the two pick mip
levels a little differently), and over the whole scene, where at least 97 %
of the pixels must agree to 24 steps (the rest are edges a pixel apart:
every edge falls on one side of a pixel's centre or the other). First the
plain program at the start pose; then a race of two cars with the on-board
view moved to car 2 (F6), which sees car 1 ahead: its black body, wheels
(cylinders in the window, boxes on the CPU) and lidar housings."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import redeze_e2e as e2e  # noqa: E402

SCENE_TOP = 200  # below the panel, the gauges and the race's standings
TOLERANCE = 24

# (x, y, what, expected colour in both, or None for the floor's texture).
START_POINTS = [
    (900, 250, "the sky", e2e.BACKGROUND),
    (100, 500, "the left wall", (255, 255, 255)),
    (1700, 500, "the right wall", (255, 255, 255)),
    (900, 372, "the arch's beam", (255, 255, 255)),
    (900, 400, "the sky under the arch", e2e.BACKGROUND),
    (900, 960, "the black centre line", (0, 0, 0)),
    (1330, 900, "the white line", (255, 255, 255)),
    (400, 900, "the floor, left", None),
    (1400, 850, "the floor, right", None),
    (600, 600, "the floor ahead", None),
]
# Car 2 of a race: the car 1 ahead on its left, the green start line across.
RACE_POINTS = [
    (900, 250, "the sky", e2e.BACKGROUND),
    (150, 750, "car 1's rear wheel", (0, 0, 0)),
    (400, 620, "car 1's body", (0, 0, 0)),
    (1300, 680, "the green start line", (0, 255, 0)),
    (1500, 900, "the floor", None),
]


def cpu_picture(args, folder, name, options):
    path = os.path.join(folder, name + ".ppm")
    result = subprocess.run([os.path.join(args.build_dir, "camera_picture"),
                             os.path.join(args.build_dir, "sim.pk3"), path] + options,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    if result.returncode != 0:
        raise e2e.TestFailure("camera_picture failed (%d): %s" % (result.returncode, result.stderr.decode()))
    with open(path, "rb") as f:
        return e2e.Image.from_ppm(f.read())


def difference(a, b):
    return max(abs(p - q) for p, q in zip(a, b))


def compare(checks, window, cpu, points, label):
    for x, y, what, expected in points:
        w, c = window.pixel(x, y), cpu.pixel(x, y)
        if expected is not None:
            checks.check(difference(c, expected) <= 8, "%s: the CPU picture shows %s at (%d, %d)" % (label, what, x, y),
                         "%r" % (c,))
        checks.check(difference(w, c) <= TOLERANCE, "%s: %s at (%d, %d) agrees" % (label, what, x, y),
                     "window %r, CPU %r" % (w, c))
    agree = total = 0
    for y in range(SCENE_TOP, window.height):
        start = y * window.width * 3
        a = window.data[start:start + window.width * 3]
        b = cpu.data[start:start + window.width * 3]
        if a == b:
            agree += window.width
            total += window.width
            continue
        for i in range(0, len(a), 3):
            total += 1
            if abs(a[i] - b[i]) <= TOLERANCE and abs(a[i + 1] - b[i + 1]) <= TOLERANCE and \
                    abs(a[i + 2] - b[i + 2]) <= TOLERANCE:
                agree += 1
    checks.check(agree >= 0.97 * total, "%s: the two pictures agree below the panel" % label,
                 "%.2f %% of the pixels within %d steps" % (100.0 * agree / total, TOLERANCE))


def scenario(args, checks):
    folder = tempfile.mkdtemp(prefix="redeze-e2e-camera-picture-")
    try:
        pictures(args, checks, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def pictures(args, checks, folder):
    with e2e.Session(args, "camera-picture") as s:
        s.find_window()
        s.wait_fps_caption()
        start = s.screenshot("overview")
        s.key("F11")
        window = s.wait_screenshot(lambda im: e2e.differing_pixels(start, im) > 0.5 * 1800 * 1000, 60,
                                   "the on-board view after F11", label="onboard")
        s.close()
        s.program.wait_exit()
    cpu = cpu_picture(args, folder, "start", [])
    compare(checks, window, cpu, START_POINTS, "start pose")

    # Car 2's pose on the race's grid (redeze-headless --list-grid).
    grid = subprocess.run([os.path.join(args.build_dir, "redeze-headless"), "--list-grid", "--car=", "--car=",
                           "--archive", os.path.join(args.build_dir, "sim.pk3")],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120).stdout.decode().split("\n")
    poses = {int(f[0]): f[1:4] for f in (line.split() for line in grid[1:]) if len(f) == 4}
    checks.require(1 in poses and 2 in poses, "the grid of two cars is listed", "%r" % (grid,))
    with e2e.Session(args, "camera-picture-race", arguments=["--car=", "--car="]) as s:
        s.find_window()
        s.wait_fps_caption()
        start = s.screenshot("overview")
        s.key("F6")
        s.key("F11")
        window = s.wait_screenshot(lambda im: e2e.differing_pixels(start, im) > 0.5 * 1800 * 1000, 60,
                                   "car 2's on-board view after F6 and F11", label="car2-onboard")
        s.close()
        s.program.wait_exit()
    cpu = cpu_picture(args, folder, "race", ["--pose"] + poses[2] + ["--car"] + poses[1] + ["0", "0", "0"])
    compare(checks, window, cpu, RACE_POINTS, "car 2 of a race")


if __name__ == "__main__":
    e2e.run_main("e2e camera picture", __doc__, scenario)
