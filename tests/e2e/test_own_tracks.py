#!/usr/bin/env python3
"""A track the user made runs in the window as in the runner: redeze-track
random writes a generated track's archive, and the window with --archive,
--step-ms 16 and --autostart drives it, lap line and all, writing byte for
byte the first lines of the runner's telemetry on the same archive. The
window's --list-tracks lists the user's tracks folder after the build's.

The window runs until its first lap is timed and closed as a user closes it
(deadlines in wall-clock seconds, never a frame rate)."""

import os
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import redeze_e2e as e2e  # noqa: E402

STEP_MS = 16
# The shortest of the first 60 easy tracks (21.4 m): a lap in about 5 s.
SEED = "28"
RUN_TIMEOUT = 300.0


def read(path):
    with open(path, "rb") as f:
        return f.read()


def generated_archive(args, folder):
    path = os.path.join(folder, "random-easy-%s.pk3" % SEED)
    subprocess.run([os.path.join(args.build_dir, "redeze-track"), "random", SEED, "-o", path], check=True,
                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return path


def runner_telemetry(args, archive, folder):
    telemetry = os.path.join(folder, "runner.csv")
    result = subprocess.run([os.path.join(args.build_dir, "redeze-headless"), "--archive", archive, "--frame-ms",
                             str(STEP_MS), "--seconds", "60", "--telemetry", telemetry],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    if result.returncode not in (0, 2):
        raise e2e.TestFailure("the runner failed (%d): %s" % (result.returncode, result.stderr.decode()))
    return read(telemetry), [l for l in result.stdout.decode().split("\n") if l.startswith("#")]


def a_generated_track_in_the_window(args, checks):
    folder = tempfile.mkdtemp(prefix="redeze-e2e-own-track-")
    try:
        archive = generated_archive(args, folder)
        reference, reference_laps = runner_telemetry(args, archive, folder)
        name = os.path.basename(archive)
        with e2e.Session(args, "own-track", extra_files={name: read(archive)},
                         arguments=["--archive", name, "--step-ms", str(STEP_MS), "--autostart"]) as s:
            s.find_window()

            def lapped():
                if not s.program.running():
                    raise e2e.TestFailure("program ended early (exit code %s); stderr: %s"
                                          % (s.program.process.returncode, s.program.stderr()))
                return len(s.program.lap_lines()) >= 1
            started = time.monotonic()
            e2e.wait_until(lapped, RUN_TIMEOUT, "the first lap on the generated track", interval=0.2)
            checks.note("first lap after %.1f s of wall time" % (time.monotonic() - started))
            s.close()
            code = s.program.wait_exit()
            telemetry = read(s.telemetry_path())
            laps = s.program.lap_lines()
        checks.check(code == 0, "exit code 0 after closing the window", "exit code %s" % code)
        checks.check(laps == reference_laps[:len(laps)], "the window's lap lines are the runner's", "%r" % laps)
        lines = telemetry.count(b"\r\n")
        checks.check(lines > 0 and reference.startswith(telemetry),
                     "the window's telemetry is byte for byte the runner's first %d lines" % lines)
    finally:
        subprocess.run(["rm", "-rf", folder])


def the_users_tracks_are_listed(args, checks):
    folder = tempfile.mkdtemp(prefix="redeze-e2e-user-tracks-")
    try:
        generated_archive(args, folder)
        listed = subprocess.run([os.path.join(args.build_dir, "redeze"), "--list-tracks"],
                                env=dict(os.environ, REDEZE_TRACKS=folder), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        names = listed.stdout.decode().split()
        checks.check(listed.returncode == 0 and names[-1] == "random-easy-%s" % SEED and "default" in names[:-1],
                     "--list-tracks lists the user's track after the build's", "%r" % names)
    finally:
        subprocess.run(["rm", "-rf", folder])


def scenario(args, checks):
    the_users_tracks_are_listed(args, checks)
    a_generated_track_in_the_window(args, checks)


if __name__ == "__main__":
    e2e.run_main("own_tracks", __doc__, scenario)
