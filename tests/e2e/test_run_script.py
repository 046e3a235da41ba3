#!/usr/bin/env python3
"""scripts/run as a user starts it on a machine without a display, from a
folder of their own: the files it is given by relative names (a race car's
plug-in, a vary file, the telemetry) are found and written there, and
Ctrl+C in the terminal (SIGINT to the whole process group) ends the program
as closing its window does: exit code 0, whole last lines, and the Xvfb it
started gone."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import redeze_e2e as e2e  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FRAMES = 100  # lines of each car's telemetry before Ctrl+C


def lines_of(path):
    try:
        with open(path, "rb") as f:
            return f.read().count(b"\n")
    except OSError:
        return 0


def scenario(args, checks):
    folder = tempfile.mkdtemp(prefix="redeze-e2e-run-")
    run = None
    console = open(os.path.join(folder, "console.txt"), "w+b")
    try:
        os.makedirs(os.path.join(folder, "plugins"))
        os.makedirs(os.path.join(folder, "out"))
        shutil.copy(os.path.join(args.build_dir, "examples", "libredeze_example_autopilot.so"),
                    os.path.join(folder, "plugins", "libexample.so"))
        with open(os.path.join(folder, "car.json"), "w") as f:
            f.write('{"preset": "mild"}\n')
        env = dict(os.environ)
        env.pop("DISPLAY", None)  # as on a machine without one: scripts/run starts Xvfb
        env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        # A session of its own, as a terminal's foreground job: Ctrl+C goes to
        # every process of the group.
        run = subprocess.Popen([os.path.join(ROOT, "scripts", "run"), "--car=",
                                "--car", "plugins/libexample.so:top_speed=7000", "--vary-file=car.json",
                                "--autostart", "--telemetry", "out/t.csv"],
                               cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=console,
                               stderr=subprocess.STDOUT, start_new_session=True)
        telemetry = [os.path.join(folder, "out", name) for name in ("t.csv", "t.car2.csv")]
        e2e.wait_until(lambda: run.poll() is not None or all(lines_of(p) >= FRAMES for p in telemetry),
                       e2e.START_TIMEOUT, "%d telemetry lines of both cars" % FRAMES, interval=0.2)
        checks.require(run.poll() is None, "the race runs with the plug-in and the vary file given by relative names",
                       "ended with %s" % run.returncode)
        os.killpg(run.pid, signal.SIGINT)
        try:
            run.wait(timeout=e2e.EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            checks.require(False, "scripts/run ends after Ctrl+C")
        console.seek(0)
        text = console.read().decode(errors="replace")
        checks.check(run.returncode == 0, "Ctrl+C ends it with exit code 0, as closing the window does",
                     "exit %s; %s" % (run.returncode, text[-600:]))
        checks.check("X connection" not in text and "XIO" not in text,
                     "the program's display outlives it (no broken X connection)")
        for path in telemetry:
            with open(path, "rb") as f:
                blob = f.read()
            records, malformed = e2e.parse_telemetry(blob)
            checks.check(not malformed and blob.endswith(b";\r\n"),
                         "%s: whole lines to the last" % os.path.relpath(path, folder),
                         "%d lines, %d malformed" % (len(records), len(malformed)))
        display = re.search(r"virtual display :(\d+)", text)
        checks.require(display, "scripts/run says which virtual display it started", text[:300])
        socket = "/tmp/.X11-unix/X" + display.group(1)
        e2e.wait_until(lambda: not os.path.exists(socket), e2e.EXIT_TIMEOUT, "the Xvfb it started to end")
        checks.check(True, "the Xvfb it started is gone", display.group(0))
    finally:
        if run and run.poll() is None:
            os.killpg(run.pid, signal.SIGKILL)
            run.wait()
        console.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    e2e.run_main("run_script", __doc__.split("\n")[0], scenario)
