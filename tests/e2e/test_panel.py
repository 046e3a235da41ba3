#!/usr/bin/env python3
"""The 2D overlay of the real program, read from screenshots of its window
(window pixels, x to the right, y down): the throttle and steering gauges
with their red zero marks at rest, the acceleration diagram, the lap and
speed panel, the green throttle fill while the autopilot drives, and the
red lidar read-outs that F5 switches on and off. The overview camera is
first dragged level with the floor (Session.level_overview), which shows
only background above the track's walls and below the horizon in the rows
the checks look at."""

import math
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import redeze_e2e as e2e  # noqa: E402


THROTTLE_BAR = (1520, 10, 1570, 110)
STEERING_BAR = (1600, 130, 1780, 150)
DIAGRAM_CENTRE = (1400, 100)
SPEED_VALUE = (1500, 20, 1700, 120)
SPEED_UNIT = (1700, 20, 1800, 120)
LAP_TEXTS = [(10, 10, 110, 46), (10, 46, 110, 82), (10, 82, 110, 118), (10, 118, 110, 154),
             (110, 10, 210, 46), (110, 46, 210, 82), (110, 82, 210, 118), (110, 118, 210, 154)]
LIDAR_ROWS = [("Left", 200), ("Right", 230), ("Front", 260), ("Top", 290)]
LIDAR_AREA = (10, 200, 200, 311)


def horizontal_line(image, y, x0, x1, predicate, slack=1):
    """Row within y +- slack on which every pixel x0..x1 matches; None if none."""
    for dy in sorted(range(-slack, slack + 1), key=abs):
        if all(predicate(image.pixel(x, y + dy)) for x in range(x0, x1 + 1)):
            return y + dy
    return None


def vertical_line(image, x, y0, y1, predicate, slack=1):
    for dx in sorted(range(-slack, slack + 1), key=abs):
        if all(predicate(image.pixel(x + dx, y)) for y in range(y0, y1 + 1)):
            return x + dx
    return None


def near(image, x, y, predicate, slack=1):
    return any(predicate(image.pixel(x + dx, y + dy))
               for dx in range(-slack, slack + 1) for dy in range(-slack, slack + 1))


def extent(points):
    if not points:
        return None
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def check_gauges_at_rest(checks, image):
    x0, y0, x1, y1 = THROTTLE_BAR
    # The outline's corners are the rectangle's; the zero mark spans the inside.
    for name, found in (("top", horizontal_line(image, y0, x0, x1, e2e.is_white)),
                        ("bottom", horizontal_line(image, y1, x0, x1, e2e.is_white)),
                        ("left", vertical_line(image, x0, y0, y1, e2e.is_white)),
                        ("right", vertical_line(image, x1, y0, y1, e2e.is_white))):
        checks.check(found is not None, "throttle bar outline, %s edge, white" % name, "at %s" % found)
    row = horizontal_line(image, 60, 1521, 1569, e2e.is_red)
    checks.check(row is not None, "throttle zero mark red at y = 60 from x 1521 to 1569", "found at y = %s" % row)
    checks.check(not image.where(1522, 12, 1569, 58, lambda c: not e2e.is_background(c))
                 and not image.where(1522, 62, 1569, 109, lambda c: not e2e.is_background(c)),
                 "throttle bar empty at rest (no fill above or below the zero mark)")

    x0, y0, x1, y1 = STEERING_BAR
    for name, found in (("top", horizontal_line(image, y0, x0, 1685, e2e.is_white)),
                        ("bottom", horizontal_line(image, y1, 1695, x1, e2e.is_white)),
                        ("left", vertical_line(image, x0, y0, y1, e2e.is_white)),
                        ("right", vertical_line(image, x1, y0, y1, e2e.is_white))):
        checks.check(found is not None, "steering bar outline, %s edge, white" % name, "at %s" % found)
    column = vertical_line(image, 1690, 131, 149, e2e.is_red)
    checks.check(column is not None, "steering needle red at x = 1690 from y 130 to 150", "found at x = %s" % column)
    checks.check(not image.where(1602, 132, 1688, 149, lambda c: not e2e.is_background(c))
                 and not image.where(1692, 132, 1779, 149, lambda c: not e2e.is_background(c)),
                 "steering bar empty at rest")

    cx, cy = DIAGRAM_CENTRE
    checks.check(horizontal_line(image, cy, 1322, 1478, e2e.is_white) is not None,
                 "acceleration diagram: horizontal axis white from x 1320 to 1480")
    checks.check(vertical_line(image, cx, 22, 178, lambda c: e2e.is_white(c) or e2e.is_red(c)) is not None,
                 "acceleration diagram: vertical axis from y 20 to 180")
    for radius in (75, 50, 25):
        # Off the axes, which would be white anyway.
        angles = (30, 60, 120, 150, 210, 240, 300, 330)
        misses = [a for a in angles
                  if not near(image, int(round(cx + radius * math.cos(math.radians(a)))),
                              int(round(cy - radius * math.sin(math.radians(a)))), e2e.is_white)]
        checks.check(not misses, "white circle of radius %d around (1400, 100)" % radius,
                     "missed at angles %r" % misses if misses else "8 points on the circle")
    inside_ring = image.where(cx - 22, cy - 22, cx + 23, cy + 23, e2e.is_red)
    checks.check(len(inside_ring) > 0, "red acceleration dot inside the smallest ring at rest",
                 "red pixels around %s" % (extent(inside_ring),))


def check_panel_texts(checks, image, label, lap_texts=True):
    if lap_texts:
        for box in LAP_TEXTS:
            checks.check(image.count(*box, e2e.is_dark) > 20, "%s: panel text drawn in %r" % (label, box))
    value = image.where(*SPEED_VALUE, e2e.is_dark)
    box = extent(value)
    checks.check(value and box[2] >= 1650 and box[0] >= SPEED_VALUE[0],
                 "%s: speed value drawn right-aligned in (1500,20)-(1700,120)" % label,
                 "dark pixels span %r" % (box,))
    left_of = image.count(1400, 20, 1500, 120, e2e.is_dark)
    checks.check(left_of == 0, "%s: no text left of the speed rectangle (x 1400..1499)" % label,
                 "%d dark pixels" % left_of)
    checks.check(image.count(*SPEED_UNIT, e2e.is_dark) > 20, "%s: unit 'Km/h' drawn in (1700,20)-(1800,120)" % label)


def lidar_rows(image):
    return [(name, image.count(10, top, 200, top + 21, e2e.is_red)) for name, top in LIDAR_ROWS]


def scenario(args, checks):
    with e2e.Session(args, "panel") as s:
        s.find_window()
        s.wait_fps_caption()
        s.level_overview()
        rest = s.screenshot("at-rest")

        for x, y in ((700, 150), (1000, 180), (900, 900), (100, 950)):
            checks.check(rest.pixel(x, y) == e2e.BACKGROUND, "background colour (200, 200, 255) at (%d, %d)" % (x, y),
                         repr(rest.pixel(x, y)))
        check_gauges_at_rest(checks, rest)
        check_panel_texts(checks, rest, "at rest")
        checks.check(rest.count(*LIDAR_AREA, e2e.is_red) == 0, "no red lidar read-outs before F5")
        checks.check(rest.count(0, 0, 300, 160, e2e.is_red) == 0, "lap panel texts are not red")

        # F5: four red read-outs, one per row, and nothing red in the lap panel.
        s.key("F5")
        shown = s.wait_screenshot(lambda im: all(n > 20 for _, n in lidar_rows(im)), 60,
                                  "red lidar read-outs after F5", label="lidar-views")
        for name, n in lidar_rows(shown):
            checks.check(n > 20, "after F5: red '%s:' read-out in its row" % name, "%d red pixels" % n)
        checks.check(shown.count(0, 0, 300, 160, e2e.is_red) == 0, "after F5: lap panel still not red")
        s.key("F5")
        hidden = s.wait_screenshot(lambda im: im.count(*LIDAR_AREA, e2e.is_red) == 0, 60,
                                   "the lidar read-outs to disappear after a second F5", label="lidar-views-off")
        checks.check(hidden.count(*LIDAR_AREA, e2e.is_red) == 0, "a second F5 hides the lidar read-outs")

        # F3: the autopilot's throttle fills the bar in green above the zero mark.
        s.key("F3")
        driving = s.wait_screenshot(lambda im: im.count(1522, 12, 1569, 59, e2e.is_green_fill) > 100, 60,
                                    "a green throttle fill after F3", label="driving")
        fill = driving.where(1521, 0, 1570, 200, e2e.is_green_fill)
        box = extent(fill)
        checks.check(box[0] >= 1521 and box[2] <= 1569 and box[1] >= 11 and box[3] <= 60,
                     "after F3: green fill inside the throttle bar, above the zero mark", "spans %r" % (box,))
        check_panel_texts(checks, driving, "driving", lap_texts=False)

        s.close()
        code = s.program.wait_exit()
        checks.check(code == 0, "exit code 0 after closing the window", "exit code %s" % code)


if __name__ == "__main__":
    e2e.run_main("e2e panel", __doc__, scenario)
