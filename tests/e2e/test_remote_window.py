#!/usr/bin/env python3
"""The window serves a remote car: `redeze --serve unix:PATH --autopilot remote
--step-ms 16 --autostart` waits for its client before the window opens, then
each step waits for the client's commands. Driven by the basic law from
another process (the standard-library Python client), the window's telemetry
and trace are byte for byte the first lines of the in-process runner's; the
car is seen moving on the screen; closing the window ends the client's run
with its end message. Deadlines in wall-clock seconds, never a frame rate."""

import os
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import redeze_e2e as e2e  # noqa: E402

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(SOURCE, "python"))
from redeze.remote import RemoteClient, basic_law  # noqa: E402

STEP_MS = 16
WANTED_LINES = 500
RUN_TIMEOUT = 600.0


def read(path):
    with open(path, "rb") as f:
        return f.read()


def scenario(args, checks):
    folder = tempfile.mkdtemp(prefix="redeze-e2e-remote-")
    sock = os.path.join(folder, "window.sock")
    reference = os.path.join(folder, "reference.csv")
    reference_trace = os.path.join(folder, "reference-trace.csv")
    subprocess.run([os.path.join(args.build_dir, "redeze-headless"), "--frame-ms", str(STEP_MS), "--seconds", "60",
                    "--telemetry", reference, "--trace", reference_trace,
                    "--archive", os.path.join(args.build_dir, "sim.pk3")],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    arguments = ["--serve", "unix:" + sock, "--autopilot", "remote", "--step-ms", str(STEP_MS), "--autostart",
                 "--trace", "trace.csv"]
    ended = {}

    def drive():
        with RemoteClient("unix:" + sock, client="e2e", timeout=RUN_TIMEOUT) as link:
            for kind, o in link.messages():
                if kind == "observation":
                    link.command(o, *basic_law(o.left, o.right, o.speed))
            ended.update(link.end or {})

    with e2e.Session(args, "remote-window", arguments=arguments) as s:
        e2e.wait_until(lambda: os.path.exists(sock) or not s.program.running(), 60, "the server's socket")
        checks.require(s.program.running(), "the window waits for its client",
                       "exit %s: %s" % (s.program.process.returncode, s.program.stderr()))
        # The socket's file is made before the line is written: wait for the line, as a busy machine may
        # run the test between the two.
        waiting = "remote: waiting on unix:" + sock
        try:
            e2e.wait_until(lambda: waiting in s.program.stdout(), 10, "the waiting line")
        except e2e.TestFailure:
            pass
        checks.check(waiting in s.program.stdout(), "the console says where the window waits for its client",
                     s.program.stdout())
        client = threading.Thread(target=drive, daemon=True)
        client.start()
        s.find_window()

        def lines_at_least(wanted):
            def enough():
                if not s.program.running():
                    raise e2e.TestFailure("program ended early: %s" % s.program.stderr())
                try:
                    return read(s.telemetry_path()).count(b"\r\n") >= wanted
                except OSError:
                    return False
            e2e.wait_until(enough, RUN_TIMEOUT, "%d telemetry lines" % wanted, interval=0.2)
        lines_at_least(100)
        start = s.screenshot("driving")
        lines_at_least(WANTED_LINES)
        # The car has gone on: the overview shows it elsewhere.
        moved = s.screenshot("moving")
        checks.check(e2e.differing_pixels(start, moved) > 50,
                     "the remote car is seen moving in the window",
                     "%d pixels changed" % e2e.differing_pixels(start, moved))
        s.close()
        code = s.program.wait_exit()
        checks.check(code == 0, "exit code 0 after closing the window", "exit code %s" % code)
        client.join(60)
        telemetry = read(s.telemetry_path())
        trace = read(os.path.join(s.workdir, "trace.csv"))
    lines = telemetry.count(b"\r\n")
    checks.check(lines >= WANTED_LINES and read(reference).startswith(telemetry),
                 "the window's telemetry is byte for byte the runner's first %d lines" % lines)
    checks.check(trace.count(b"\n") == lines + 2 and read(reference_trace).startswith(trace),
                 "the window's trace is byte for byte the runner's facts, header and first %d lines" % lines)
    checks.check(ended.get("end") == "completed" and ended.get("reason") == "the window was closed",
                 "the client hears that the window was closed", repr(ended))
    subprocess.run(["rm", "-rf", folder])


if __name__ == "__main__":
    e2e.run_main("e2e remote window", __doc__, scenario)
