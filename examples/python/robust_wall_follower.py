#!/usr/bin/python3
"""What robustness buys: the wall-follower tuned once on the model car and
once on race-day cars, with the same budget, then both evaluated on harsh
cars of seeds neither tuning saw.

    PYTHONPATH=build/python /usr/bin/python3 examples/python/robust_wall_follower.py
        [--track NAME[,NAME...]] [--trials N] [--generations N] [--seeds N] [--jobs N]

Tuning (examples/python/tune_wall_follower.py): --generations of the
cross-entropy method on the tracks of --track (default: default), each gain
set driven on --seeds seeds (1 to N) of the model car (vary "none") or of
race-day cars (vary "race-day": every seed another car). Evaluation
(redeze.evaluate, as scripts/evaluate scores it): the hand-set gains and
both tuned sets on every track, harsh cars, seeds 1001 to 1000 + --trials,
3 laps each. Prints both gain sets, then per autopilot its valid-lap rate,
the median of its trials' best valid laps on each track and its total
score.
"""

import argparse
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from tune_wall_follower import tune  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--track", default="default", help="the tuning's track(s), comma separated")
    parser.add_argument("--trials", type=int, default=20, help="harsh seeds per track in the evaluation")
    parser.add_argument("--generations", type=int, default=8)
    parser.add_argument("--seeds", type=int, default=4, help="seeds per gain set while tuning")
    parser.add_argument("--jobs", type=int, help="worker processes of the evaluation (default: the CPUs this process may use)")
    args = parser.parse_args()

    import redeze
    from redeze import evaluate

    tuning_tracks = args.track.split(",")
    gains = {}
    for vary in ("none", "race-day"):
        gains[vary] = tune(redeze, tuning_tracks, vary, generations=args.generations, seeds=range(1, args.seeds + 1),
                           seconds=20.0)
        print(f"tuned on {vary}: " + ", ".join(f"{n}={v:.6g}" for n, v in gains[vary].items()), flush=True)

    follower = {"kind": "python", "file": os.path.join(HERE, "wall_follower.py"), "name": "WallFollower"}
    entrants = [{"label": "hand-set gains", "driver": follower, "params": {}},
                {"label": "tuned on none", "driver": follower, "params": gains["none"]},
                {"label": "tuned on race-day", "driver": follower, "params": gains["race-day"]}]
    tracks = redeze.track_names()
    seeds = list(range(1001, 1001 + args.trials))
    scoring = evaluate.Scoring()
    rows = evaluate.run(evaluate.make_jobs(entrants, tracks, ["harsh"], seeds), workers=args.jobs)
    print(f"on harsh cars, {len(tracks)} tracks x {len(seeds)} seeds x 3 laps:")
    print("autopilot           valid laps   " + "  ".join(f"{t:>9}" for t in tracks) + "   total score")
    table = {e["label"]: e for e in evaluate.standings(rows, 3, scoring)}
    for entrant in entrants:
        label = entrant["label"]
        mine = [r for r in rows if r["entrant"] == label]
        valid = sum(r["valid_laps"] for r in mine)
        medians = []
        for track in tracks:
            best = [r["best_valid_lap_s"] for r in mine if r["track"] == track and r["best_valid_lap_s"]]
            medians.append(f"{statistics.median(best):9.3f}" if best else "        -")
        print(f"{label:<19} {valid:4d}/{3 * len(mine)} {100.0 * valid / (3 * len(mine)):3.0f} %  "
              + "  ".join(medians) + f"   {table[label]['total']:9.3f}")
    print("(median over the trials of each trial's best valid lap, s; trials without one left out)")
    return 0


if __name__ == "__main__":
    # The build's module: REDEZE_BUILD_DIR, as the scripts take it, else build/ of this tree.
    build = os.environ.get("REDEZE_BUILD_DIR") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")
    sys.path.insert(0, os.path.join(build, "python"))
    sys.exit(main())
