#!/usr/bin/python3
"""VectorEnv's default thread count against the counts it could have chosen.

    PYTHONPATH=build/python taskset -c 0,1 /usr/bin/python3 bench/default_threads_bench.py
        [--cars N] [--frames N] [--rounds N] [--track NAME]

Steps VectorEnv(N) over the same recorded actions (the basic autopilot's law
on the default track, every car on seed 1) with num_threads left to its
default, set to the CPUs the process may use (os.sched_getaffinity) and set
to every CPU of the machine (os.cpu_count()), and prints car-steps per
second over wall time for each, best of --rounds interleaved rounds, with
the default's rate as a ratio of the others'. Under taskset the machine has
more CPUs than the process may use: a default that counts the machine's
starts more threads than there are CPUs to run them, and they wait on each
other at every step.
"""

import argparse
import os
import sys
import time

import numpy as np
from tqdm import tqdm

import redeze


def recorded_actions(track, frames):
    env = redeze.Env(track, on_contact="continue", max_episode_steps=None)
    obs, _ = env.reset()
    actions = []
    for _ in range(frames):
        action = redeze.basic_law(obs)
        actions.append(action)
        obs, _, _, _, _ = env.step(action)
    env.close()
    return actions


def car_steps_per_second(track, actions, cars, threads):
    kwargs = {} if threads is None else {"num_threads": threads}
    env = redeze.VectorEnv(cars, track, seed=[1] * cars, on_contact="continue", max_episode_steps=None, **kwargs)
    env.reset()
    batches = [np.tile(np.asarray(a, dtype=np.float32), (cars, 1)) for a in actions]
    start = time.perf_counter()
    for batch in batches:
        env.step(batch)
    elapsed = time.perf_counter() - start
    chosen = env.num_threads
    env.close()
    return len(batches) * cars / elapsed, chosen


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cars", type=int, default=64)
    parser.add_argument("--frames", type=int, default=1500)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--track", default="default")
    args = parser.parse_args()

    allowed = len(os.sched_getaffinity(0))
    machine = os.cpu_count() or 1
    actions = recorded_actions(args.track, args.frames)
    counts = {"default": None, f"{allowed} (the CPUs allowed)": allowed, f"{machine} (os.cpu_count())": machine}
    best = {name: 0.0 for name in counts}
    chosen = {}
    with tqdm(total=args.rounds * len(counts), unit="measure", file=sys.stderr, disable=None) as bar:
        for _ in range(args.rounds):
            for name, threads in counts.items():
                rate, chosen[name] = car_steps_per_second(args.track, actions, args.cars, threads)
                best[name] = max(best[name], rate)
                bar.update(1)
    print(f"VectorEnv({args.cars}), {args.frames} frames on '{args.track}', best of {args.rounds} rounds; "
          f"{allowed} CPUs allowed of {machine}")
    for name, rate in best.items():
        print(f"  num_threads {name:24s} {chosen[name]:4d} threads {rate:12.0f} car-steps/s")
    default = best["default"]
    others = ", ".join(f"{default / rate:.2f} x num_threads {name}" for name, rate in best.items() if name != "default")
    print(f"  the default runs at {others}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
