#!/usr/bin/env python3
"""render_mode="human" of redeze.Env under Xvfb: the simulator's window
opens at the first reset and shows each step in real time (150 steps of
16 ms take at least 2.4 s), the car drawn at its recorded pose's pixel;
closing the window ends the showing and not the environment, which steps on.
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import redeze_e2e as e2e  # noqa: E402
from test_replay import dark_near, pixels_of  # noqa: E402

SCRIPT = r"""
import sys, time
import redeze
env = redeze.Env(archive=sys.argv[1], render_mode="human")
obs, info = env.reset()
started = time.monotonic()
for _ in range(150):
    obs, reward, terminated, truncated, info = env.step(redeze.basic_law(obs))
print("SHOWN %.3f %.3f %.3f" % (time.monotonic() - started, info["x_mm"], info["z_mm"]), flush=True)
sys.stdin.readline()
for _ in range(10):
    obs, *_ = env.step(redeze.basic_law(obs))
print("STEPPED", env.render(), flush=True)
env.close()
"""


def scenario(args, checks):
    archive = os.path.join(args.build_dir, "sim.pk3")
    with e2e.Session(args, "python-human", start=False) as s:
        env = dict(s.xvfb.env())
        env["PYTHONPATH"] = os.path.join(args.build_dir, "python")
        env["PYTHONDONTWRITEBYTECODE"] = "1"
        program = subprocess.Popen(["/usr/bin/python3", "-c", SCRIPT, archive], cwd=s.workdir, env=env,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   preexec_fn=e2e._die_with_parent)
        try:
            line = program.stdout.readline().decode()
            checks.require(line.startswith("SHOWN"), "the script stepped 150 frames with the window",
                           line + program.stderr.read().decode(errors="replace")[-500:] if not line else line)
            _, seconds, x, z = line.split()
            checks.check(float(seconds) >= 2.3, "the steps were shown in real time (150 x 16 ms)",
                         "%s s" % seconds)
            ids = s.x("xdotool", "search", "--name", "^REDeze", check=False).stdout.decode().split()
            checks.require(len(ids) == 1, "one window", repr(ids))
            s.window = ids[0]
            shot = s.screenshot("human")
            car, = pixels_of(args, archive, [(float(x), float(z))])
            start, = pixels_of(args, archive, [(8600, -5000)])
            checks.check(dark_near(shot, car) > dark_near(shot, start) + 15,
                         "the window shows the car at its pose's pixel %r, not at the start's" % (car,),
                         "%d dark pixels there, %d at the start" % (dark_near(shot, car), dark_near(shot, start)))
            # The window closes at the next step's showing, which hands it its events.
            s.close()
            out, err = program.communicate(b"go\n", timeout=60)
            checks.check(program.returncode == 0 and b"STEPPED None" in out,
                         "closed, the environment steps on without showing (exit code 0)",
                         "exit %s, %r %r" % (program.returncode, out, err[-300:]))
            gone = not s.x("xdotool", "search", "--name", "^REDeze", check=False).stdout.split()
            checks.check(gone, "and the window is gone")
        finally:
            if program.poll() is None:
                program.kill()


if __name__ == "__main__":
    e2e.run_main("python-human", __doc__.split("\n")[0], scenario)
