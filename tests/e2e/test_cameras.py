#!/usr/bin/env python3
"""The two cameras of the real program, seen in screenshots.

The first picture is the overview camera's start: the whole track seen
from the start line's side, from above at an angle. Floor and track fill
the window (no bare background), the white walls, the black centre line,
the green start line, the red line under the arch and the black car at the
start are all in view. F11 switches to the on-board camera (a different
picture: floor and track ahead), F10 back to the same first picture. F3
lets the car drive off: the dark blob at its start position disappears.
The overview is still the engine's orbit camera: a left-button drag turns
it (here down to floor level, where the floor is seen edge-on)."""

import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import redeze_e2e as e2e  # noqa: E402


WINDOW = (0, 0, 1800, 1000)
LOWER_HALF = (0, 500, 1800, 1000)
SCENE = (0, 160, 1800, 1000)  # below the panel and gauges


def is_green_line(c):
    r, g, b = c
    return g >= 150 and r <= 100 and b <= 100


def fraction(image, box, predicate):
    x0, y0, x1, y1 = box
    return image.count(*box, predicate) / float((x1 - x0) * (y1 - y0))


def describe(image, label):
    return ("%s: window %.1f %% background, %.1f %% grey; scene %d white, %d dark, %d green, %d red pixels"
            % (label, 100 * fraction(image, WINDOW, e2e.is_background),
               100 * fraction(image, WINDOW, e2e.is_grey),
               image.count(*SCENE, e2e.is_white), image.count(*SCENE, e2e.is_dark),
               image.count(*SCENE, is_green_line), image.count(*SCENE, e2e.is_red)))


def vanished_dark(before, after):
    """Pixels of the scene that were dark before and are not any more."""
    x0, y0, x1, y1 = SCENE
    w = before.width
    points = []
    for y in range(y0, y1):
        start, end = (y * w + x0) * 3, (y * w + x1) * 3
        if before.data[start:end] == after.data[start:end]:
            continue
        for x in range(x0, x1):
            if e2e.is_dark(before.pixel(x, y)) and not e2e.is_dark(after.pixel(x, y)):
                points.append((x, y))
    return points


def check_first_picture(checks, image, label):
    checks.note(describe(image, label))
    checks.check(fraction(image, WINDOW, e2e.is_background) < 0.01,
                 "%s: floor and track fill the window (no bare background)" % label)
    checks.check(fraction(image, SCENE, e2e.is_grey) >= 0.6, "%s: the grey concrete floor fills most of it" % label)
    checks.check(image.count(*SCENE, e2e.is_white) > 20000, "%s: the white walls are visible" % label)
    checks.check(image.count(*SCENE, e2e.is_dark) > 1000, "%s: the black centre line and the car are visible" % label)
    checks.check(image.count(*SCENE, is_green_line) > 500, "%s: the green start line is visible" % label)
    checks.check(image.count(*SCENE, e2e.is_red) > 500, "%s: the red line under the arch is visible" % label)
    # The whole track: white walls reach close to every side of the scene.
    white = image.where(*SCENE, e2e.is_white)
    xs = [p[0] for p in white]
    ys = [p[1] for p in white]
    checks.check(white and min(xs) < 300 and max(xs) > 1500 and min(ys) < 450 and max(ys) > 750,
                 "%s: the walls span the window (the whole track, large)" % label,
                 "white from (%d, %d) to (%d, %d)" % (min(xs), min(ys), max(xs), max(ys)) if white else "no white")


def scenario(args, checks):
    with e2e.Session(args, "cameras") as s:
        s.find_window()
        s.wait_fps_caption()
        start = s.screenshot("first-picture")
        check_first_picture(checks, start, "first picture")

        # F11: the on-board camera.
        s.key("F11")
        onboard = s.wait_screenshot(lambda im: e2e.differing_pixels(start, im) > 0.5 * 1800 * 1000, 60,
                                    "the picture to change after F11", label="onboard")
        checks.note(describe(onboard, "on-board view"))
        checks.check(fraction(onboard, LOWER_HALF, e2e.is_background) < 0.01
                     and fraction(onboard, LOWER_HALF, e2e.is_grey) >= 0.3,
                     "on-board view: the floor fills the lower half")
        checks.check(onboard.count(*SCENE, e2e.is_white) > 5000 and onboard.count(*SCENE, e2e.is_dark) > 1000,
                     "on-board view: white walls or line and the black line ahead are visible")
        checks.check(fraction(onboard, (0, 160, 1800, 300), e2e.is_background) > 0.5,
                     "on-board view looks ahead: background above the horizon")

        # F10: back to the overview, which kept its orbit state: the first
        # picture again, as nothing moved.
        s.key("F10")
        back = s.wait_screenshot(lambda im: e2e.differing_pixels(start, im) < 0.5 * 1800 * 1000, 60,
                                 "the overview after F10", label="first-picture-again")
        differing = e2e.differing_pixels(start, back)
        checks.check(differing <= 1800, "F10 returns to the first picture", "%d pixels differ" % differing)

        # F3: the car drives away from its start position; the dark pixels of
        # its body there give way to floor and track.
        s.key("F3")

        def car_gone(image):
            return len(vanished_dark(start, image)) >= 100
        driven = s.wait_screenshot(car_gone, 60, "the car to leave its start position", label="car-left")
        points = vanished_dark(start, driven)
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        box = (min(xs), min(ys), max(xs), max(ys))
        checks.note("dark pixels that vanished: %d within %r" % (len(points), box))
        checks.check(box[2] - box[0] <= 250 and box[3] - box[1] <= 250,
                     "a compact black object (the car) left its place in the first picture",
                     "%d pixels within %r" % (len(points), box))

        # The orbit camera still follows the mouse: dragged down to floor level.
        s.key("F4")
        level = s.level_overview()
        checks.note(describe(level, "overview dragged level"))
        checks.check(level.count(0, 160, 1800, 500, e2e.is_white) > 1000,
                     "dragged level: the track's walls stand above the horizon")

        s.close()
        code = s.program.wait_exit()
        checks.check(code == 0, "exit code 0 after closing the window", "exit code %s" % code)


if __name__ == "__main__":
    e2e.run_main("e2e cameras", __doc__, scenario)
