#!/usr/bin/python3
"""A PD wall-follower for redeze.Env: a Python controller that laps the
default track faster than the basic autopilot, with valid laps.

    PYTHONPATH=build/python /usr/bin/python3 examples/python/wall_follower.py [--track NAME] [--laps N]

Steering: proportional and derivative on the right-minus-left lidar
difference (mm), low-pass filtered so that the 50 mm noise of single
readings does not shake the wheels; the derivative (mm/s) damps the swing
out of a turn, which lets the car carry more speed than the basic
autopilot's proportional law. Speed: the highest speed from which the car
can still brake to the corner speed before the wall ahead (front lidar),
less when it already steers. The constructor's keyword arguments are the
gains; examples/python/tune_wall_follower.py tunes them, and scripts/sweep
can too: --controller examples/python/wall_follower.py:WallFollower.
"""

import argparse
import math
import os
import sys

LIDAR_RANGE_MM = 6000.0  # a missing echo counts as this


def _clip(value):
    return -1.0 if value < -1.0 else 1.0 if value > 1.0 else value


class WallFollower:
    """observation [left, right, front, top, speed] (mm, mm/s) -> (steering, throttle)."""

    # Hand-set starting gains; tune_wall_follower.py improves on them.
    DEFAULTS = {
        "kp": 0.0021,  # steering per mm of filtered right-minus-left
        "kd": 0.00008,  # steering per mm/s of its rate of change
        "filter_s": 0.03,  # s, time constant of the difference's low-pass filter
        "top_speed": 7600.0,  # mm/s, with nothing ahead
        "corner_speed": 3400.0,  # mm/s, with the wall right ahead
        "braking": 3800.0,  # mm/s^2 the speed plan assumes
        "front_margin": 900.0,  # mm kept to the wall ahead
        "speed_per_steering": 2500.0,  # mm/s less per unit of steering
        "speed_gain": 0.004,  # throttle per mm/s of speed error
    }

    def __init__(self, frame_ms=16, **gains):
        unknown = set(gains) - set(self.DEFAULTS)
        if unknown:
            raise ValueError(f"unknown gain(s) {sorted(unknown)} (known: {', '.join(self.DEFAULTS)})")
        self.gains = dict(self.DEFAULTS, **{k: float(v) for k, v in gains.items()})
        for name, value in self.gains.items():
            if not math.isfinite(value):
                raise ValueError(f"{name} must be finite, not {value}")
        self.dt = frame_ms / 1000.0
        self.reset()

    def reset(self):
        """Forgets the filter's state: call at the start of each episode."""
        self.filtered = None

    def __call__(self, observation):
        g = self.gains
        left, right, front, _, speed = (float(v) for v in observation)
        difference = (right or LIDAR_RANGE_MM) - (left or LIDAR_RANGE_MM)
        if self.filtered is None:
            self.filtered, rate = difference, 0.0
        else:
            previous = self.filtered
            self.filtered += self.dt / (self.dt + g["filter_s"]) * (difference - self.filtered)
            rate = (self.filtered - previous) / self.dt
        steering = _clip(g["kp"] * self.filtered + g["kd"] * rate)

        target = g["top_speed"]
        if front != 0.0:
            room = max(0.0, front - g["front_margin"])
            target = min(target, math.sqrt(g["corner_speed"] ** 2 + 2.0 * g["braking"] * room))
        target = min(target, g["top_speed"] - g["speed_per_steering"] * abs(steering))
        return steering, _clip(g["speed_gain"] * (target - speed))


class TunedWallFollower(WallFollower):
    """The wall-follower with the gains examples/python/robust_wall_follower.py
    tuned on race-day cars (the default track, eight generations of 24 gain
    sets, each on seeds 1 to 4); the gains not tuned keep WallFollower's."""

    DEFAULTS = dict(WallFollower.DEFAULTS, kp=0.00207306, kd=9.88022e-05, top_speed=8137.22,
                    corner_speed=3540.19, braking=4508.25, front_margin=441.71)


def drive(env, controller, laps, seed=None, options=None):
    """Drives one episode until `laps` laps or its end; returns the judged laps and how it ended."""
    obs, info = env.reset(seed=seed, options=options)
    if hasattr(controller, "reset"):
        controller.reset()
    while info["laps"] < laps:
        obs, _, terminated, truncated, info = env.step(controller(obs))
        if terminated:
            return env.laps, "contact"
        if truncated:
            return env.laps, "lap timeout"
    return env.laps, "laps"


def summary(laps):
    valid = [lap["time_s"] for lap in laps if lap["valid"]]
    if not valid:
        return f"{len(laps)} laps, none valid"
    return f"{len(valid)}/{len(laps)} valid laps, best {min(valid):.3f} s, mean {sum(valid) / len(valid):.3f} s"


def main():
    parser = argparse.ArgumentParser(description="The PD wall-follower against the basic autopilot.")
    parser.add_argument("--track", default="default")
    parser.add_argument("--laps", type=int, default=5)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    import redeze

    env = redeze.Env(args.track, seed=args.seed)
    basic_laps, basic_end = drive(env, redeze.basic_law, args.laps)
    mine_laps, mine_end = drive(env, WallFollower(frame_ms=env.frame_ms), args.laps)
    env.close()
    print(f"basic autopilot: {summary(basic_laps)} ({basic_end})")
    print(f"wall follower:   {summary(mine_laps)} ({mine_end})")
    return 0


if __name__ == "__main__":
    # The build's module: REDEZE_BUILD_DIR, as the scripts take it, else build/ of this tree.
    build = os.environ.get("REDEZE_BUILD_DIR") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")
    sys.path.insert(0, os.path.join(build, "python"))
    sys.exit(main())
