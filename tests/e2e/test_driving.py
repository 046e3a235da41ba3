#!/usr/bin/env python3
"""Driving the real program with its function keys: F3 lets the basic
autopilot lap the track and the lap lines appear on stdout; F2 restarts the
race (the count starts again at #1, after a silent first passage through
the arch); F4 stops the car. The telemetry file written during the run is
checked against the lap lines afterwards.

The overview camera is first dragged level with the floor
(Session.level_overview: the floor seen edge-on), the cheapest picture for
the software renderer, so that the frame rate stays high: the basic
autopilot is tuned for well over 30 frames per second, and without
--step-ms each frame advances the simulation by its real duration."""

import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import redeze_e2e as e2e  # noqa: E402


LAP_TIMEOUT = 240.0  # wall seconds for two laps; a lap takes ~5-8 s of device time
STOP_HOLD_MS = 2000  # device time after the last autopilot frame by which the car must stand


def dark_mask(image, box):
    x0, y0, x1, y1 = box
    return set(image.where(x0, y0, x1, y1, e2e.is_dark))


def parse_laps(lines):
    laps = []
    for line in lines:
        m = e2e.LAP_LINE.match(line)
        laps.append((int(m.group("n")), m.group("time"), m.group("best")) if m else None)
    return laps


def wait_laps(s, count, what):
    def enough():
        if not s.program.running():
            raise e2e.TestFailure("program ended while waiting for %s" % what)
        return len(s.program.lap_lines()) >= count
    e2e.wait_until(enough, LAP_TIMEOUT, what, interval=0.1)


def scenario(args, checks):
    with e2e.Session(args, "driving") as s:
        s.find_window()
        s.wait_fps_caption()
        s.level_overview()
        speed_box = (1500, 20, 1700, 120)
        rest = s.screenshot("at-rest")

        # -- F3: the autopilot drives; two laps are printed.
        s.key("F3")
        try:
            wait_laps(s, 2, "two lap lines after F3")
        except e2e.TestFailure:
            records = s.telemetry_records()
            if records:
                last = records[-1]
                checks.note("no laps: last telemetry line %s" % ";".join(last.text))
            raise
        first_laps = s.program.lap_lines()
        for line in first_laps:
            checks.check(e2e.LAP_LINE.match(line), "lap line has the form '#<n> <time> (<best>)'", repr(line))
        numbers = [p[0] if p else None for p in parse_laps(first_laps)]
        checks.check(numbers[:2] == [1, 2], "the first two lap lines are numbered 1 and 2", repr(first_laps))
        checks.note("laps after F3: %r" % first_laps)

        # -- F2: race reset; F3 drives again and the count starts over.
        s.key("F2")
        s.wait_frames()
        printed_before_reset = len(s.program.lap_lines())
        s.key("F3")
        wait_laps(s, printed_before_reset + 1, "a lap line after F2 and F3")
        after_reset = s.program.lap_lines()[printed_before_reset:]
        checks.note("first lap line after F2: %r" % after_reset[0])
        checks.check(after_reset[0].startswith("#1 "), "after F2 the next lap line is '#1 ...' again",
                     repr(after_reset[0]))

        # -- F4: the autopilot stops and the car comes to a standstill.
        s.key("F4")

        def standing():
            if not s.program.running():
                raise e2e.TestFailure("program ended while waiting for the car to stop")
            records = s.telemetry_records()
            active = [i for i, r in enumerate(records) if r.throttle != 0 or r.steering != 0]
            if not active:
                return False
            stop_ms = records[active[-1]].time_ms + STOP_HOLD_MS
            return sum(1 for r in records[active[-1]:] if r.time_ms >= stop_ms) >= 10
        e2e.wait_until(standing, 120, "telemetry of at least 2 s after F4", interval=0.2)
        stopped = s.screenshot("stopped")
        checks.check(dark_mask(stopped, speed_box) == dark_mask(rest, speed_box),
                     "after F4 the panel's speed reads as at rest ('0')")

        s.close()
        code = s.program.wait_exit()
        checks.require(code is not None, "program ends after WM_DELETE_WINDOW")
        checks.check(code == 0, "exit code 0 after closing the window", "exit code %s" % code)

        # -- The whole run, from the telemetry file and stdout together.
        with open(s.telemetry_path(), "rb") as f:
            records, malformed = e2e.parse_telemetry(f.read())
        checks.check(not malformed, "every telemetry line is well formed",
                     "%d malformed, first: %r" % (len(malformed), malformed[:1]) if malformed else
                     "%d lines" % len(records))
        laps = parse_laps(s.program.lap_lines())
        checks.require(all(laps), "every lap line has the form '#<n> <time> (<best>)'",
                       repr(s.program.lap_lines()))
        analyse(checks, records, laps)


def analyse(checks, records, laps):
    counts = [r.laps for r in records]
    resets = [i for i in range(1, len(records)) if counts[i] < counts[i - 1]]
    checks.require(len(resets) == 1, "the lap count field drops to 0 exactly once (at F2)",
                   "drops at lines %r" % [i + 1 for i in resets])
    reset = resets[0]
    checks.check(counts[reset] == 0, "after F2 the lap count field is 0", "it is %d" % counts[reset])
    before = counts[reset - 1]
    checks.check(before >= 2, "at least two laps were counted before F2", "%d" % before)

    # Lap lines before the reset are #1..#K with K the count the telemetry
    # reached; the lines after it start again at #1.
    numbers = [n for n, _, _ in laps]
    expected = list(range(1, before + 1)) + list(range(1, len(laps) - before + 1))
    checks.check(numbers == expected, "lap lines are numbered 1..%d, then 1.. again after F2" % before,
                 repr(numbers))

    # Frames in which a lap was counted: the count field goes up by one.
    def lap_frames(lo, hi):
        return [records[i].time_ms for i in range(max(lo, 1), hi) if counts[i] == counts[i - 1] + 1]
    frames_before = lap_frames(0, reset)
    frames_after = lap_frames(reset + 1, len(records))
    checks.check(len(frames_before) == before, "each counted lap before F2 raised the count by one")
    first_command = next((r.time_ms for r in records if r.throttle != 0 or r.steering != 0), None)

    def check_run(label, frames, lines, start_ms, hold_off_from):
        for n in range(len(frames)):
            if n >= len(lines):
                break
            lap_ms = float(lines[n][1]) * 1000.0
            best = min(float(l[1]) for l in lines[:n + 1])
            checks.check(abs(float(lines[n][2]) - best) <= best * 1e-5,
                         "%s lap %d: best time is the shortest lap so far" % (label, n + 1),
                         "%s vs %s" % (lines[n][2], best))
            if n == 0:
                # The lap started with a passage that printed nothing and
                # happened after the car set off (and more than 1 s after the
                # reset that armed the gate).
                silent_ms = frames[0] - lap_ms
                checks.check(silent_ms >= start_ms - 1,
                             "%s lap 1 was timed from an earlier, silent passage through the arch" % label,
                             "passage at %.0f ms, car set off at %d ms" % (silent_ms, start_ms))
                if hold_off_from is not None:
                    checks.check(silent_ms - hold_off_from > 999,
                                 "%s the silent passage came more than 1000 ms after the reset" % label,
                                 "%.0f ms after" % (silent_ms - hold_off_from))
            else:
                measured = frames[n] - frames[n - 1]
                checks.check(abs(measured - lap_ms) <= 1.0,
                             "%s lap %d: printed time matches the telemetry frames of the two passages"
                             % (label, n + 1), "%s s vs %d ms" % (lines[n][1], measured))

    if first_command is not None:
        check_run("before F2:", frames_before, laps[:before], first_command, None)
    reset_ms = records[reset].time_ms
    restart = next((r.time_ms for r in records[reset:] if r.throttle != 0 or r.steering != 0), None)
    checks.check(restart is not None and frames_after, "the car drove and completed a lap after F2 and F3")
    if restart is not None and frames_after:
        check_run("after F2:", frames_after, laps[before:], restart, reset_ms)

    # F4: from the last frame with an autopilot command on, the car must come
    # to rest within STOP_HOLD_MS and stay there.
    active = [i for i, r in enumerate(records) if r.throttle != 0 or r.steering != 0]
    last_active = active[-1]
    hold = [r for r in records[last_active + 1:] if r.time_ms >= records[last_active].time_ms + STOP_HOLD_MS]
    checks.check(len(hold) >= 10 and all(r.text[2] == "0.000000" for r in hold),
                 "after F4 the speed field is 0.000000 (from %d ms after the last command on)" % STOP_HOLD_MS,
                 "%d lines, speeds %r" % (len(hold), sorted({r.text[2] for r in hold})[:5]))
    checks.check(all(r.throttle == 0 and r.steering == 0 for r in records[last_active + 1:]),
                 "after F4 the commands stay 0")
    checks.note("run: %d telemetry lines, %d ms of device time, %.0f frames/s"
                % (len(records), records[-1].time_ms - records[0].time_ms,
                   1000.0 * len(records) / max(1, records[-1].time_ms - records[0].time_ms)))


if __name__ == "__main__":
    e2e.run_main("e2e driving", __doc__, scenario)
