#!/usr/bin/env python3
"""scripts/screenshot as a user runs it on a replay: the keys given are
pressed and the picture taken once frames have been drawn after them (a
replay writes no telemetry file to watch, so the script watches the
window's caption instead): F5 shows the lidar read-outs in the picture
saved."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import redeze_e2e as e2e  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The lidar read-outs' rows at the window's left (tests/e2e/test_panel.py).
LIDAR_AREA = (10, 200, 200, 311)


def scenario(args, checks):
    folder = tempfile.mkdtemp(prefix="redeze-e2e-screenshot-")
    try:
        replay = os.path.join(folder, "run.replay")
        subprocess.run([os.path.join(args.build_dir, "redeze-headless"), "--seconds", "20", "--record", replay,
                        "--archive", os.path.join(args.build_dir, "sim.pk3"),
                        "--telemetry", os.path.join(folder, "telemetry.csv")],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=300)
        env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1")
        shot = os.path.join(folder, "replay.png")
        ran = subprocess.run([sys.executable, "-B", os.path.join(ROOT, "scripts", "screenshot"), "--build-dir",
                              args.build_dir, "--program-args", "--replay " + replay, shot, "F5"],
                             cwd=folder, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                             timeout=600)
        checks.require(ran.returncode == 0 and os.path.isfile(shot),
                       "scripts/screenshot presses F5 on a replay and saves the picture",
                       "exit %s; %s" % (ran.returncode, (ran.stdout + ran.stderr)[-600:]))
        picture = e2e.Image.from_ppm(subprocess.run(["convert", "png:" + shot, "-depth", "8", "ppm:-"],
                                                    stdout=subprocess.PIPE, check=True, timeout=60).stdout)
        red = picture.count(*LIDAR_AREA, e2e.is_red)
        checks.check(red > 80, "the picture is taken after F5 was handled: the red lidar read-outs show",
                     "%d red pixels" % red)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    e2e.run_main("screenshot-script", __doc__.split("\n")[0], scenario)
