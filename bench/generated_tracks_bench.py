#!/usr/bin/python3
"""The generated tracks over many seeds: are they sound, can the basic
autopilot drive them, how long does a new one take.

    PYTHONPATH=build/python /usr/bin/python3 bench/generated_tracks_bench.py
        [--seeds N] [--first SEED] [--laps N] [--difficulty easy,medium,hard]

For each difficulty and each track seed first .. first + N - 1 (default 200
seeds from 0): the generated track (redeze.generated_track: how many draws
it took, whether it is the fallback oval, its warnings), then
redeze.Env(track="random:D") reset onto it (options={"track_seed": seed}),
which generates the track, makes its archive in memory and loads it: that
reset's wall time is the "generate and load" time. The basic autopilot's law
(redeze.basic_law) then drives until --laps laps (default 3) are completed,
contacts not ending the episode, with the lap timeout of 60 s.

A track "passes the checks" when the generator gave a sound track of its
own draw (not the fallback oval, which is sound too); every generated track
is checked (design/track_checks.h) before it is handed out. "N valid laps"
counts the tracks whose first N laps were all valid (no wall contact, at
least 90 % of the centre line driven).

It prints one table row per difficulty and, with --per-track, one line per
track. The goal it measures: every track passes the checks, and the basic
autopilot drives 3 valid laps on at least 95 % of the easy tracks; a new
track (generate and load) within 50 ms.
"""

import argparse
import os
import platform
import statistics
import sys
import time

import redeze


def drive(env, seed, laps):
    """(reset seconds, laps driven, all valid, best lap s or None, contacts)."""
    start = time.perf_counter()
    observation, info = env.reset(options={"track_seed": seed})
    reset_s = time.perf_counter() - start
    assert info["track_seed"] == seed
    while info["laps"] < laps:
        observation, _, terminated, truncated, info = env.step(redeze.basic_law(observation))
        if terminated or truncated:
            break
    judged = env.laps[:laps]
    valid = len(judged) == laps and all(lap["valid"] for lap in judged)
    best = min((lap["time_s"] for lap in judged if lap["valid"]), default=None)
    return reset_s, len(judged), valid, best, info["contacts"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seeds", type=int, default=200)
    parser.add_argument("--first", type=int, default=0)
    parser.add_argument("--laps", type=int, default=3)
    parser.add_argument("--difficulty", default="easy,medium,hard")
    parser.add_argument("--per-track", action="store_true")
    args = parser.parse_args()

    print(f"{platform.node()}: {os.cpu_count()} CPUs, Python {platform.python_version()}, "
          f"{args.seeds} seeds from {args.first}, {args.laps} laps, basic autopilot at 16 ms")
    print(f"{'difficulty':<10} {'tracks':>6} {'pass checks':>11} {'fallbacks':>9} {'draws':>5} "
          f"{'warned':>6} {'length m':>12} {f'{args.laps} valid laps':>12} {'best lap s':>10} "
          f"{'new track ms':>16}")
    for difficulty in args.difficulty.split(","):
        env = redeze.Env(f"random:{difficulty}", on_contact="continue")
        rows = []
        try:
            for seed in range(args.first, args.first + args.seeds):
                track = redeze.generated_track(seed, difficulty)
                reset_s, laps, valid, best, contacts = drive(env, seed, args.laps)
                rows.append((seed, track, reset_s, laps, valid, best, contacts))
                if args.per_track:
                    print(f"  {track['name']}: {track['length_mm'] / 1000:.1f} m, {track['width_mm']:.0f} mm wide, "
                          f"tightest {track['min_radius_mm']:.0f} mm, draws {track['attempts']}, "
                          f"{laps} laps{' valid' if valid else ''}, contacts {contacts}, "
                          f"new track {reset_s * 1000:.1f} ms", flush=True)
        finally:
            env.close()
        n = len(rows)
        passed = sum(1 for r in rows if r[1]["attempts"] > 0)
        fallbacks = n - passed
        draws = statistics.mean(r[1]["attempts"] for r in rows if r[1]["attempts"] > 0) if passed else 0
        warned = sum(1 for r in rows if r[1]["warnings"])
        lengths = [r[1]["length_mm"] / 1000 for r in rows]
        valid = sum(1 for r in rows if r[4])
        bests = [r[5] for r in rows if r[5] is not None]
        resets = [r[2] * 1000 for r in rows]
        print(f"{difficulty:<10} {n:>6} {passed:>5} ({100 * passed / n:3.0f}%) {fallbacks:>9} {draws:>5.2f} "
              f"{warned:>6} {min(lengths):>5.1f}-{max(lengths):<5.1f} {valid:>5} ({100 * valid / n:3.0f}%) "
              f"{statistics.mean(bests) if bests else float('nan'):>10.2f} "
              f"{statistics.mean(resets):>7.1f} (max {max(resets):.1f})", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
