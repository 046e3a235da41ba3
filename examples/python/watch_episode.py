#!/usr/bin/python3
"""An episode of the PD wall-follower, watched three ways: its top view as a
picture (render_mode="rgb_array"), the simulator's window as it drives
(render_mode="human", with --human), and its replay file for the window
later (save_replay).

    PYTHONPATH=build/python /usr/bin/python3 examples/python/watch_episode.py \\
        [--track NAME] [--laps N] [--picture top.png] [--replay run.replay] [--human]
    scripts/run --replay run.replay          # then watch it again, keys and all

The picture is the last frame's top view: the track's walls, centre line
and arch, the car with its four beams, its driven line since the start.
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import redeze  # noqa: E402
from wall_follower import WallFollower  # noqa: E402


def watch(track, laps, render_mode, record):
    """Drives the episode; returns the environment (open) and its last picture."""
    env = redeze.Env(track, render_mode=render_mode, record=record)
    driver = WallFollower(frame_ms=env.frame_ms)
    obs, info = env.reset()
    while info["laps"] < laps:
        obs, reward, terminated, truncated, info = env.step(driver(obs))
        if terminated or truncated:
            break
    return env, env.render() if render_mode == "rgb_array" else None


def save_png(image, path):
    height, width, _ = image.shape
    subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "rgb:-", "png:" + path],
                   input=image.tobytes(), check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--track", default="default")
    parser.add_argument("--laps", type=int, default=2)
    parser.add_argument("--picture", help="save the last frame's top view as this PNG")
    parser.add_argument("--replay", help="save the episode as this replay file")
    parser.add_argument("--human", action="store_true", help="show it in the simulator's window as it drives")
    args = parser.parse_args()
    env, picture = watch(args.track, args.laps, "human" if args.human else "rgb_array", args.replay is not None)
    if args.picture and picture is not None:
        save_png(picture, args.picture)
        print(f"picture: {args.picture}")
    if args.replay:
        env.save_replay(args.replay)
        print(f"replay: {args.replay} (scripts/run --replay {args.replay})")
    laps = env.laps
    env.close()
    print(f"{len(laps)} laps: " + ", ".join(f"{lap['time_s']:.3f} s{'' if lap['valid'] else ' (invalid)'}"
                                           for lap in laps))
    return 0


if __name__ == "__main__":
    sys.exit(main())
