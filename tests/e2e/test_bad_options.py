#!/usr/bin/env python3
"""Bad command lines of the windowed program: each ends it at once with one
line on standard error and exit code 64, before the engine starts (nothing
on standard output, where the engine's first log line would be) and so
before any window opens, although a display is there. A plug-in that cannot
be loaded is a failed start-up (exit code 1), also before any window.
--help prints the options and the exit codes."""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import redeze_e2e as e2e  # noqa: E402


BAD = [
    (["--bogus"], "unknown option '--bogus'"),
    (["extra"], "unexpected argument 'extra'"),
    (["--step-ms", "0"], "--step-ms wants"),
    (["--step-ms", "16ms"], "--step-ms wants"),
    (["--step-ms"], "needs a value"),
    (["--seed", "-3"], "--seed wants"),
    (["--autostart=yes"], "--autostart takes no value"),
    (["--trace", "trace.csv"], "--trace needs --step-ms"),
    (["--track", "no_such_track"], "no track 'no_such_track'"),
    (["--archive", "missing.pk3"], "no file 'missing.pk3'"),
    (["--track", "a", "--archive", "sim.pk3"], "either --track or --archive"),
    (["--autopilot-parameters", "gain=1"], "needs --autopilot"),
    (["--video", "out.mp4"], "--video needs --replay"),
    (["--camera", "onboard"], "--camera needs --replay"),
    (["--replay", "run.replay", "--step-ms", "16"], "--step-ms is not for --replay"),
    (["--replay", "run.replay", "--seed", "3"], "--seed is not for --replay"),
    (["--replay", "run.replay", "--fps", "30"], "--fps needs --video"),
    (["--replay", "run.replay", "--camera", "top"], "--camera wants overview or onboard"),
    (["--replay", "run.replay", "--video", "out.mp4", "--fps", "0"], "--fps wants"),
    (["--replay", ""], "option --replay needs a file name"),
    # One file named twice, and outputs that are not files (files/run_files.h).
    (["--step-ms", "16", "--telemetry", "t.csv", "--trace", "t.csv"],
     "--telemetry and --trace both name 't.csv': each needs a file of its own"),
    (["--step-ms", "16", "--record", "r.replay", "--trace", "./r.replay"],
     "--trace './r.replay' and --record 'r.replay' are the same file"),
    (["--car=", "--car=", "--trace", "telemetry_file.car2.csv"],
     "car 1's --trace and car 2's --telemetry both name 'telemetry_file.car2.csv'"),
    (["--replay", "kept.replay", "--video", "kept.replay"], "--replay and --video both name 'kept.replay'"),
    (["--replay", "kept.replay", "--replay", "b.replay", "--video", "./b.replay"],
     "car 2's --replay 'b.replay' and --video './b.replay' are the same file"),
    (["--replay", "kept.replay", "--video", "/dev/null"], "--video '/dev/null' is a character device, not a file"),
    (["--step-ms", "16", "--telemetry", "fifo"], "--telemetry 'fifo' is a FIFO, not a file"),
    (["--vary-file", "fifo"], "vary file 'fifo': cannot be read: it is a FIFO, not a file"),
]

FAILED_START = [
    (["--autopilot", "missing.so"], "cannot load the autopilot library 'missing.so'"),
    (["--step-ms", "16", "--autopilot", "missing.so"], "cannot load the autopilot library 'missing.so'"),
    # A FIFO nobody writes is refused, not waited on.
    (["--replay", "fifo"], "replay 'fifo': is a FIFO, not a file"),
]


def run(s, arguments):
    return subprocess.run([os.path.join(s.args.build_dir, "redeze")] + arguments, cwd=s.workdir,
                          env=s.xvfb.env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)


def windows(s):
    r = s.x("xdotool", "search", "--name", "REDeze", check=False)
    return r.stdout.decode().split()


def scenario(args, checks):
    with e2e.Session(args, "bad-options", start=False) as s:
        kept = os.path.join(s.workdir, "kept.replay")
        with open(kept, "wb") as f:
            f.write(b"an earlier run's replay")
        os.mkfifo(os.path.join(s.workdir, "fifo"))
        for arguments, reason, code in [(a, r, 64) for a, r in BAD] + [(a, r, 1) for a, r in FAILED_START]:
            label = " ".join(arguments)
            result = run(s, arguments)
            err = result.stderr.decode(errors="replace")
            checks.check(result.returncode == code, "'%s': exit code %d" % (label, code),
                         "exit code %d" % result.returncode)
            checks.check(err.count("\n") == 1 and err.startswith("redeze: ") and reason in err,
                         "'%s': one line on standard error naming the fault" % label, repr(err))
            checks.check(result.stdout == b"", "'%s': the engine never started (nothing on standard output)" % label,
                         repr(result.stdout[:200]))
        checks.check(not windows(s), "no window was ever opened")
        with open(kept, "rb") as f:
            checks.check(f.read() == b"an earlier run's replay", "the replay named twice is as it was")
        checks.check(os.path.exists("/dev/null") and not os.path.isfile("/dev/null"), "/dev/null is still a device")
        checks.check(not os.path.exists(s.telemetry_path()), "no telemetry file was written")

        result = run(s, ["--help"])
        out = result.stdout.decode()
        checks.check(result.returncode == 0 and "--step-ms P" in out and "Exit codes:" in out and "64" in out,
                     "--help: the options and the exit codes, exit code 0", "exit code %d" % result.returncode)


if __name__ == "__main__":
    e2e.run_main("e2e bad options", __doc__, scenario)
