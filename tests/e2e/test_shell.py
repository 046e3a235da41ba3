#!/usr/bin/env python3
"""The application shell in a real window: start-up report, window size and
caption, closing through the window manager's protocol, exit code, and the
telemetry file that the run leaves behind (truncated at start, one
well-formed line per frame)."""

import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import redeze_e2e as e2e  # noqa: E402


JUNK = b"JUNK left by an earlier run;1;2;3\n" * 400


def scenario(args, checks):
    with e2e.Session(args, "shell", extra_files={"telemetry_file.csv": JUNK}) as s:
        s.find_window()
        first_caption = s.caption()
        checks.check(first_caption == "REDeze" or e2e.CAPTION_FPS.match(first_caption or ""),
                     "first caption is 'REDeze' (or already the frame-rate caption)", repr(first_caption))

        _, _, width, height = s.geometry()
        checks.check((width, height) == (e2e.WINDOW_WIDTH, e2e.WINDOW_HEIGHT),
                     "window is 1800 x 1000", "%s x %s" % (width, height))
        hints = s.x("xprop", "-id", s.window, "WM_NORMAL_HINTS").stdout.decode()
        checks.check("minimum size: 1800 by 1000" in hints and "maximum size: 1800 by 1000" in hints,
                     "window is not resizable (minimum = maximum = 1800 x 1000)",
                     " ".join(hints.split()))

        match = s.wait_fps_caption()
        checks.check(match.group("driver").startswith("OpenGL"),
                     "caption names the OpenGL driver", match.group(0))
        checks.check(int(match.group("fps")) >= 0, "caption shows a frame rate", match.group("fps"))
        checks.note("caption: %r" % match.group(0))

        lines = s.program.stdout_lines()
        app_lines = [l for l in lines if l.startswith(("load ", "Joystick", "Init failed"))]
        checks.check("load pak ... [OK]" in lines, "stdout has 'load pak ... [OK]'")
        checks.check(app_lines[:2] == ["load pak ... [OK]", "load settings ..."]
                     and "load settings ... [OK]" in app_lines,
                     "start-up report in order: pak, settings, settings [OK]", repr(app_lines))
        if "load settings ... [OK]" in lines:
            after = lines[lines.index("load settings ... [OK]") + 1:]
            checks.check(bool(after) and re.match(
                r"^(Joystick support is not enabled\.|Joystick support is enabled and \d+ joystick\(s\) are present\.)$",
                after[0]), "joystick report follows the settings", repr(after[:1]))
        checks.check("Init failed!" not in s.program.stdout(), "no 'Init failed!'")

        # Closing as a window manager does: the frame loop ends and main returns 0.
        s.close()
        code = s.program.wait_exit()
        checks.require(code is not None, "program ends after WM_DELETE_WINDOW")
        checks.check(code == 0, "exit code 0 after closing the window", "exit code %s" % code)
        gone = s.x("xdotool", "search", "--name", "^REDeze", check=False).stdout.decode().split()
        checks.check(not gone, "window is gone after exit", repr(gone))

        with open(s.telemetry_path(), "rb") as f:
            blob = f.read()
        checks.check(b"JUNK" not in blob, "telemetry file was truncated at start (old content gone)")
        records, malformed = e2e.parse_telemetry(blob)
        checks.check(not malformed, "every telemetry line has 11 fields each closed by ';' and ends with CR LF",
                     "%d malformed, first: %r" % (len(malformed), malformed[:1]) if malformed else
                     "%d lines" % len(records))
        checks.check(blob.endswith(b";\r\n"), "telemetry file ends with a complete line")
        checks.check(len(records) >= 60, "at least 60 lines (the caption changed after 60 frames)",
                     "%d lines" % len(records))
        times = [r.time_ms for r in records]
        checks.check(all(a <= b for a, b in zip(times, times[1:])), "time field never decreases")
        checks.check(all(r.laps == 0 for r in records), "no lap counted while the car stands")
        checks.check(all(r.text[2] == "0.000000" and r.text[5] == "0.000000" and r.text[6] == "0.000000"
                         for r in records),
                     "standing car without autopilot: speed, throttle and steering are 0.000000")
        if records:
            last = records[-1]
            checks.check(last.left > 0 and last.right > 0,
                         "side lidars see the walls at the start pose",
                         "left %s cm, right %s cm" % (last.text[7], last.text[8]))
        checks.note("%d telemetry lines over %d ms of device time"
                    % (len(records), times[-1] - times[0] if times else 0))


if __name__ == "__main__":
    e2e.run_main("e2e shell", __doc__, scenario)
