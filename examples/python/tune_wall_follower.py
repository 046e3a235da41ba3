#!/usr/bin/python3
"""Tunes the PD wall-follower's gains with the cross-entropy method on
redeze.VectorEnv, and prints its best valid lap before and after.

    PYTHONPATH=build/python /usr/bin/python3 examples/python/tune_wall_follower.py
        [--track NAME[,NAME...]] [--vary PRESET] [--generations N] [--population N]
        [--seeds N] [--first-seed S] [--seconds S] [--json FILE]

Each generation draws --population gain sets from a normal distribution per
gain, drives each on --seeds seeds at once (one car per gain set and seed,
all in one VectorEnv per track) for --seconds of simulated time, and moves
the distribution to the best quarter. A car's score is the mean of its valid
laps; a car that touches a wall (the episode terminates) or completes fewer
than two valid laps scores worse than any that does, by how far it got. A
gain set's score is the mean over its seeds and tracks. With --vary each car
is a car of that variation drawn from its seed (the manual's
docs/guides/varied-cars.md): the gains are tuned for the spread of cars, not
for the model. --json writes the tuned gains as a JSON object.
"""

import argparse
import json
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


def scores(redeze, tracks, gain_sets, seeds, seconds, vary=None):
    """One score per gain set (lower is better): its mean over the seeds and tracks."""
    return np.mean([track_scores(redeze, t, gain_sets, seeds, seconds, vary) for t in tracks], axis=0)


def track_scores(redeze, track, gain_sets, seeds, seconds, vary, track_seeds=None, per_metre=False):
    """With track_seeds (track "random..."), each seed's car drives that
    generated track; per_metre scores a valid lap by its time per metre
    driven, so that tracks of other lengths compare."""
    cars = len(gain_sets) * len(seeds)
    # The loop below runs its own time: no episode is cut short before it.
    env = redeze.VectorEnv(cars, track, seed=[s for _ in gain_sets for s in seeds], on_contact="terminate",
                           vary=vary, max_episode_steps=None)
    controllers = [WallFollower(frame_ms=env.frame_ms, **gains) for gains in gain_sets for _ in seeds]
    options = {"track_seed": [t for _ in gain_sets for t in track_seeds]} if track_seeds else None
    obs, _ = env.reset(options=options)
    alive = np.ones(cars, dtype=bool)
    distance = np.zeros(cars)
    for _ in range(int(seconds * 1000 / env.frame_ms)):
        actions = np.array([c(o) for c, o in zip(controllers, obs)])
        obs, _, terminated, truncated, infos = env.step(actions)
        distance = np.where(alive, infos["distance_mm"], distance)
        alive &= ~(terminated | truncated)
    per_car = []
    for i in range(cars):
        valid = [lap["time_s"] / (lap["progress_mm"] / 1000 if per_metre else 1)
                 for lap in env.laps(i) if lap["valid"]] if alive[i] else []
        per_car.append(np.mean(valid) if len(valid) >= 2 else FAILED - distance[i] / 1e6)
    env.close()
    return np.array(per_car).reshape(len(gain_sets), len(seeds)).mean(axis=1)


def evaluate(redeze, track, gains, laps=5, vary=None):
    env = redeze.Env(track, vary=vary)
    result = summary(drive(env, WallFollower(frame_ms=env.frame_ms, **gains), laps)[0])
    env.close()
    return result


def tune(redeze, tracks, vary=None, generations=6, population=24, seeds=(1, 2), seconds=16.0, random_seed=1,
         report=None, score=None):
    """The cross-entropy method over the gains of SPREAD (see the head); returns
    the best gain set found, every gain rounded to 6 digits. report, when
    given, is called with a line per generation. score, when given, scores
    instead of the tracks: score(gain_sets, generation) gives one score per
    gain set, lower better (examples/python/generalise.py's new tracks each
    generation)."""
    rng = np.random.default_rng(random_seed)
    names = list(SPREAD)
    mean = np.array([WallFollower.DEFAULTS[n] for n in names])
    spread = np.array([SPREAD[n] for n in names])
    seeds = list(seeds)
    elite_count = max(2, population // 4)
    if score is None:
        def score(gain_sets, generation):
            return scores(redeze, tracks, gain_sets, seeds, seconds, vary)
    best_gains, best_score = {}, score([{}], 0)[0]
    for generation in range(generations):
        draws = np.abs(rng.normal(mean, spread, size=(population, len(names))))
        gain_sets = [dict(zip(names, row)) for row in draws]
        s = score(gain_sets, generation)
        order = np.argsort(s)
        if s[order[0]] < best_score:
            best_score, best_gains = s[order[0]], gain_sets[order[0]]
        elites = draws[order[:elite_count]]
        mean, spread = elites.mean(axis=0), elites.std(axis=0) + 0.05 * spread
        if report:
            report(f"generation {generation + 1}: best score {s[order[0]]:.4g}, "
                   f"{int(np.sum(s < FAILED / 2))}/{len(s)} gain sets with two valid laps")
    return {n: float(f"{best_gains.get(n, WallFollower.DEFAULTS[n]):.6g}") for n in names}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--track", default="default", help="track(s), comma separated")
    parser.add_argument("--vary", help="a car variation preset to tune for (default: the model car)")
    parser.add_argument("--generations", type=int, default=6)
    parser.add_argument("--population", type=int, default=24)
    parser.add_argument("--seeds", type=int, default=2)
    parser.add_argument("--first-seed", type=int, default=1)
    parser.add_argument("--seconds", type=float, default=16.0)
    parser.add_argument("--random-seed", type=int, default=1)
    parser.add_argument("--json", help="write the tuned gains to this file")
    parser.add_argument("--quiet", action="store_true", help="only the tuned gains and the after line")
    args = parser.parse_args()

    import redeze

    tracks = args.track.split(",")
    if not args.quiet:
        print(f"before: {evaluate(redeze, tracks[0], {}, vary=args.vary)}")
    tuned = tune(redeze, tracks, args.vary, args.generations, args.population,
                 range(args.first_seed, args.first_seed + args.seeds), args.seconds, args.random_seed,
                 None if args.quiet else lambda line: print(line, flush=True))
    print("tuned gains: " + ", ".join(f"{n}={v:.6g}" for n, v in tuned.items()))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(tuned, f, indent=1)
            f.write("\n")
    print(f"after:  {evaluate(redeze, tracks[0], tuned, vary=args.vary)}")
    return 0


if __name__ == "__main__":
    # The build's module: REDEZE_BUILD_DIR, as the scripts take it, else build/ of this tree.
    build = os.environ.get("REDEZE_BUILD_DIR") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")
    sys.path.insert(0, os.path.join(build, "python"))
    sys.exit(main())
