#!/usr/bin/env python3
"""The two cameras of the real program, seen in screenshots.

The overview camera starts as the engine's orbit camera in its initial
state: level with the floor, so the floor is seen edge-on and the lower half
of the window shows only the background colour. A user tilts it with a
left-button drag; then the concrete floor, the white walls and the painted
lines fill the picture. F11 switches to the on-board camera (a different
picture, again floor and track), F10 back to the overview with its orbit
state kept. Finally F3 lets the black car drive off: the dark blob at its
start position in the overview disappears."""

import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import redeze_e2e as e2e  # noqa: E402


# Down by 70 px (56 degrees of tilt at the camera's rotate speed) and right
# by 200 px (89 degrees of turn): the whole long straight with the arch, the
# start line and the car comes into view.
DRAG = ((900, 300), (1100, 370))
LOWER_HALF = (0, 500, 1800, 1000)
SCENE = (0, 160, 1800, 1000)  # below the panel and gauges


def is_green_line(c):
    r, g, b = c
    return g >= 150 and r <= 100 and b <= 100


def fraction(image, box, predicate):
    x0, y0, x1, y1 = box
    return image.count(*box, predicate) / float((x1 - x0) * (y1 - y0))


def describe(image, label):
    return ("%s: lower half %.1f %% background, %.1f %% grey; scene %d white, %d dark, %d green, %d red pixels"
            % (label, 100 * fraction(image, LOWER_HALF, e2e.is_background),
               100 * fraction(image, LOWER_HALF, e2e.is_grey),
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


def scenario(args, checks):
    with e2e.Session(args, "cameras") as s:
        s.find_window()
        s.wait_fps_caption()
        start = s.screenshot("start-view")
        checks.note(describe(start, "start view"))
        checks.check(fraction(start, LOWER_HALF, e2e.is_background) >= 0.999,
                     "start view is level with the floor: the lower half shows only the background colour")
        checks.check(start.count(0, 160, 1800, 500, e2e.is_white) > 1000,
                     "start view shows the track's walls above the horizon")

        # A user's drag tilts the orbit camera downwards.
        s.drag(*DRAG)
        overview = s.wait_screenshot(lambda im: fraction(im, LOWER_HALF, e2e.is_background) < 0.01, 60,
                                     "the floor to fill the lower half after the drag", label="overview")
        checks.note(describe(overview, "overview after the drag"))
        checks.check(fraction(overview, LOWER_HALF, e2e.is_grey) >= 0.5,
                     "after the drag the grey concrete floor fills the lower half")
        checks.check(overview.count(*SCENE, e2e.is_white) > 5000, "after the drag the white walls are visible")
        checks.check(overview.count(*SCENE, e2e.is_dark) > 1000,
                     "after the drag the black centre line (and the car) are visible")
        checks.check(overview.count(*SCENE, is_green_line) > 200, "after the drag the green start line is visible")
        checks.check(overview.count(*SCENE, e2e.is_red) > 200, "after the drag the red line under the arch is visible")

        # F11: the on-board camera.
        s.key("F11")
        onboard = s.wait_screenshot(lambda im: e2e.differing_pixels(overview, im) > 0.5 * 1800 * 1000, 60,
                                    "the picture to change after F11", label="onboard")
        checks.note(describe(onboard, "on-board view"))
        checks.check(fraction(onboard, LOWER_HALF, e2e.is_background) < 0.01
                     and fraction(onboard, LOWER_HALF, e2e.is_grey) >= 0.3,
                     "on-board view: the floor fills the lower half")
        checks.check(onboard.count(*SCENE, e2e.is_white) > 5000 and onboard.count(*SCENE, e2e.is_dark) > 1000,
                     "on-board view: white walls or line and the black line ahead are visible")
        checks.check(fraction(onboard, (0, 160, 1800, 300), e2e.is_background) > 0.5,
                     "on-board view looks ahead: background above the horizon")

        # F10: back to the overview, which kept its orbit state; nothing moves.
        s.key("F10")
        back = s.wait_screenshot(lambda im: e2e.differing_pixels(overview, im) < 0.5 * 1800 * 1000, 60,
                                 "the overview after F10", label="overview-again")
        differing = e2e.differing_pixels(overview, back)
        checks.check(differing <= 1800, "F10 returns to the same overview picture",
                     "%d pixels differ" % differing)

        # F3: the car drives away from its start position; the dark pixels of
        # its body there give way to floor and track.
        s.key("F3")

        def car_gone(image):
            points = vanished_dark(overview, image)
            return len(points) >= 300
        driven = s.wait_screenshot(car_gone, 60, "the car to leave its start position", label="car-left")
        points = vanished_dark(overview, driven)
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        box = (min(xs), min(ys), max(xs), max(ys))
        checks.note("dark pixels that vanished: %d within %r" % (len(points), box))
        checks.check(box[2] - box[0] <= 250 and box[3] - box[1] <= 250,
                     "a compact black object (the car) left its place in the overview",
                     "%d pixels within %r" % (len(points), box))

        s.close()
        code = s.program.wait_exit()
        checks.check(code == 0, "exit code 0 after closing the window", "exit code %s" % code)


if __name__ == "__main__":
    e2e.run_main("e2e cameras", __doc__, scenario)
