#!/usr/bin/python3
"""Tunes the PD wall-follower's gains with the cross-entropy method on
redeze.VectorEnv, and prints its best valid lap before and after.

    PYTHONPATH=build/python /usr/bin/python3 examples/python/tune_wall_follower.py
        [--track NAME] [--generations N] [--population N] [--seeds N] [--seconds S]

Each generation draws --population gain sets from a normal distribution per
gain, drives each on --seeds seeds at once (one car per gain set and seed,
all in one VectorEnv) for --seconds of simulated time, and moves the
distribution to the best quarter. A car's score is the mean of its valid
laps; a car that touches a wall (the episode terminates) or completes fewer
than two valid laps scores worse than any that does, by how far it got.
"""

import argparse
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wall_follower import WallFollower, drive, summary  # noqa: E402

# The gains tuned, and the spread of the first generation's draws around the defaults.
SPREAD = {
    "kp": 0.0004,
    "kd": 0.00004,
    "top_speed": 600.0,
    "corner_speed": 400.0,
    "braking": 600.0,
    "front_margin": 200.0,
}
FAILED = 1000.0  # score of a car without two valid laps, less its progress in km


def scores(redeze, track, gain_sets, seeds, seconds):
    """One score per gain set (lower is better): its mean over the seeds."""
    cars = len(gain_sets) * len(seeds)
    env = redeze.VectorEnv(cars, track, seed=[s for _ in gain_sets for s in seeds], on_contact="terminate")
    controllers = [WallFollower(frame_ms=env.frame_ms, **gains) for gains in gain_sets for _ in seeds]
    obs, _ = env.reset()
    alive = np.ones(cars, dtype=bool)
    distance = np.zeros(cars)
    for _ in range(int(seconds * 1000 / env.frame_ms)):
        actions = np.array([c(o) for c, o in zip(controllers, obs)])
        obs, _, terminated, truncated, infos = env.step(actions)
        distance = np.where(alive, infos["distance_mm"], distance)
        alive &= ~(terminated | truncated)
    per_car = []
    for i in range(cars):
        valid = [lap["time_s"] for lap in env.laps(i) if lap["valid"]] if alive[i] else []
        per_car.append(np.mean(valid) if len(valid) >= 2 else FAILED - distance[i] / 1e6)
    env.close()
    return np.array(per_car).reshape(len(gain_sets), len(seeds)).mean(axis=1)


def evaluate(redeze, track, gains, laps=5):
    env = redeze.Env(track)
    result = summary(drive(env, WallFollower(frame_ms=env.frame_ms, **gains), laps)[0])
    env.close()
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--track", default="default")
    parser.add_argument("--generations", type=int, default=6)
    parser.add_argument("--population", type=int, default=24)
    parser.add_argument("--seeds", type=int, default=2)
    parser.add_argument("--seconds", type=float, default=16.0)
    parser.add_argument("--random-seed", type=int, default=1)
    args = parser.parse_args()

    import redeze

    rng = np.random.default_rng(args.random_seed)
    names = list(SPREAD)
    mean = np.array([WallFollower.DEFAULTS[n] for n in names])
    spread = np.array([SPREAD[n] for n in names])
    seeds = list(range(1, args.seeds + 1))
    elite_count = max(2, args.population // 4)
    print(f"before: {evaluate(redeze, args.track, {})}")
    best_gains, best_score = {}, scores(redeze, args.track, [{}], seeds, args.seconds)[0]
    for generation in range(args.generations):
        draws = np.abs(rng.normal(mean, spread, size=(args.population, len(names))))
        gain_sets = [dict(zip(names, row)) for row in draws]
        s = scores(redeze, args.track, gain_sets, seeds, args.seconds)
        order = np.argsort(s)
        if s[order[0]] < best_score:
            best_score, best_gains = s[order[0]], gain_sets[order[0]]
        elites = draws[order[:elite_count]]
        mean, spread = elites.mean(axis=0), elites.std(axis=0) + 0.05 * spread
        print(f"generation {generation + 1}: best mean valid lap {s[order[0]]:.3f} s, "
              f"{int(np.sum(s < FAILED / 2))}/{len(s)} gain sets with two valid laps", flush=True)
    print("tuned gains: " + ", ".join(f"{n}={best_gains.get(n, WallFollower.DEFAULTS[n]):.6g}" for n in names))
    print(f"after:  {evaluate(redeze, args.track, best_gains)}")
    return 0


if __name__ == "__main__":
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "python"))
    sys.exit(main())
