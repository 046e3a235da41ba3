#!/usr/bin/python3
"""Held-out evaluation: the PD wall-follower tuned on generated tracks
against the same method tuned on the default track alone, both judged on
the four built-in tracks, which the first never saw.

    PYTHONPATH=build/python /usr/bin/python3 examples/python/generalise.py
        [--generations N] [--population N] [--tracks-per-generation N]
        [--difficulty easy|medium|hard] [--laps N] [--seeds N] [--random-seed N]

Both tunings are the cross-entropy method of tune_wall_follower.py (tune)
over the same gains, from the same hand-set start, with the same budget of
generations and gain sets:

  default only   each gain set drives the default track on --seeds seeds
  generated      each generation draws --tracks-per-generation new generated
                 tracks (track seeds never used for the evaluation), and
                 every gain set of that generation drives each of them
                 (VectorEnv(track="random:D"), one car per gain set and
                 track, reset(options={"track_seed": [...]})): a new set of
                 corners every generation, so no gain set can fit one track

A gain set's score is its mean valid lap over its cars (lower is better),
on generated tracks its time per metre driven, so that generations of
other tracks compare; a car that touches a wall or completes fewer than two
valid laps scores worse than any that does. Then each tuned gain set, the hand-set gains and
the basic autopilot drive --laps laps on every built-in track, on --seeds
lidar seeds each: the table gives the share of valid laps (a lap not
reached because the car touched a wall counts as not valid) and the mean
valid lap time per track; and 3 laps on each of --held-out generated tracks
of the difficulty that no tuning drove (their mean valid lap per metre).
"""

import argparse
import os
import sys


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tune_wall_follower import track_scores, tune  # noqa: E402
from wall_follower import WallFollower, drive  # noqa: E402

BUILT_IN = ("default", "technical", "fast", "narrows")
# Track seeds for tuning start here, each generation's tracks following on
# from the last; the held-out generated tracks start elsewhere.
FIRST_TRAINING_TRACK = 1000000
FIRST_HELD_OUT_TRACK = 2000000


def evaluate(redeze, track, controller_of, laps, seeds, track_seeds=None):
    """(valid laps over laps asked, mean valid lap s or None) on track; with
    track_seeds (a generated track), one run per track seed, lidar seed 1,
    and the mean valid lap in s per metre driven."""
    env = redeze.Env(track, on_contact="terminate")
    valid_times, asked = [], 0
    runs = [(1, t) for t in track_seeds] if track_seeds else [(seed, None) for seed in seeds]
    try:
        for seed, track_seed in runs:
            options = {"track_seed": track_seed} if track_seed is not None else None
            driven, _ = drive(env, controller_of(env.frame_ms), laps, seed, options)
            asked += laps
            valid_times += [lap["time_s"] / (lap["progress_mm"] / 1000 if track_seeds else 1)
                            for lap in driven[:laps] if lap["valid"]]
    finally:
        env.close()
    return len(valid_times) / asked, (sum(valid_times) / len(valid_times) if valid_times else None)


def report(line):
    print("  " + line, flush=True)


def tune_on_default(redeze, args):
    return tune(redeze, ["default"], None, args.generations, args.population, range(1, args.seeds + 1),
                args.seconds, args.random_seed, report)


def tune_on_generated(redeze, args):
    track = f"random:{args.difficulty}"
    n = args.tracks_per_generation

    def score(gain_sets, generation):
        first = FIRST_TRAINING_TRACK + generation * n
        return track_scores(redeze, track, gain_sets, [1] * n, args.seconds, None, list(range(first, first + n)),
                            per_metre=True)

    return tune(redeze, [], None, args.generations, args.population, (), args.seconds, args.random_seed, report,
                score)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--generations", type=int, default=6)
    parser.add_argument("--population", type=int, default=24)
    parser.add_argument("--tracks-per-generation", type=int, default=4)
    parser.add_argument("--difficulty", default="medium", choices=("easy", "medium", "hard"))
    parser.add_argument("--seconds", type=float, default=30.0, help="simulated seconds each car drives in tuning")
    parser.add_argument("--laps", type=int, default=5, help="laps per evaluation run")
    parser.add_argument("--seeds", type=int, default=2, help="lidar seeds per track, tuning on default and evaluation")
    parser.add_argument("--held-out", type=int, default=20,
                        help="generated tracks of the difficulty, never tuned on, to drive 3 laps each as well")
    parser.add_argument("--random-seed", type=int, default=1)
    args = parser.parse_args()

    import redeze

    print(f"tuning on default alone ({args.generations} generations of {args.population})", flush=True)
    on_default = tune_on_default(redeze, args)
    print(f"tuning on generated {args.difficulty} tracks ({args.tracks_per_generation} new ones a generation)",
          flush=True)
    on_generated = tune_on_generated(redeze, args)

    methods = [
        ("basic autopilot", lambda frame_ms: redeze.basic_law),
        ("hand-set gains", lambda frame_ms: WallFollower(frame_ms=frame_ms)),
        ("tuned on default", lambda frame_ms: WallFollower(frame_ms=frame_ms, **on_default)),
        ("tuned on generated", lambda frame_ms: WallFollower(frame_ms=frame_ms, **on_generated)),
    ]
    seeds = list(range(1, args.seeds + 1))
    print(f"\nheld-out evaluation: {args.laps} laps x {len(seeds)} seeds per track; "
          "valid laps, mean valid lap (s)")
    held_out = list(range(FIRST_HELD_OUT_TRACK, FIRST_HELD_OUT_TRACK + args.held_out))
    print(f"{'':<20}" + "".join(f"{t:>18}" for t in BUILT_IN) + f"{'all four':>10}"
          + f"{f'{args.held_out} new {args.difficulty}':>22}")
    for name, controller_of in methods:
        cells, rates = [], []
        for track in BUILT_IN:
            rate, mean = evaluate(redeze, track, controller_of, args.laps, seeds)
            rates.append(rate)
            cells.append(f"{100 * rate:5.0f}%  " + (f"{mean:6.3f} s" if mean is not None else "     -  "))
        rate, pace = evaluate(redeze, f"random:{args.difficulty}", controller_of, 3, seeds, held_out)
        generated = f"{100 * rate:5.0f}%  " + (f"{pace:.4f} s/m" if pace is not None else "      -   ")
        print(f"{name:<20}" + "".join(f"{c:>18}" for c in cells) + f"{100 * sum(rates) / len(rates):>9.0f}%"
              + f"{generated:>22}", flush=True)
    return 0


if __name__ == "__main__":
    # The build's module: REDEZE_BUILD_DIR, as the scripts take it, else build/ of this tree.
    build = os.environ.get("REDEZE_BUILD_DIR") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")
    sys.path.insert(0, os.path.join(build, "python"))
    sys.exit(main())
