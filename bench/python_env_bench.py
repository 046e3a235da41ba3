#!/usr/bin/python3
"""Steps per second of the Python environments against the C++ loop.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_env_bench.py
        [--frames N] [--vector-frames N] [--process-frames N] [--cars N]
        [--memory-cars N] [--rounds N] [--track NAME] [--frame-ms P]

Under `taskset -c 0,1` it measures what two cores give (the script says how
many CPUs it was allowed).

All measures drive the same run: the basic autopilot's law on the default
track, seed 1, N frames as one episode (no max_episode_steps), no sinks.

  C++ session loop   redeze.Session(...).run(): Csession::step in a C++ loop
                     with the built-in autopilot (what redeze-headless does,
                     without its telemetry file)
  redeze-headless    the runner itself, --telemetry /dev/null: frames over
                     the wall time of its frame loop (its summary)
  session's own step a session driven by its caller, stepped in C++ through
                     the law's actions recorded once: what Env.step does
                     without Python
  Env.step           a tight Python loop of Env.step over the law's actions
                     (recorded once beforehand, so the loop times the
                     environment, not the law): the same frames bit for bit
  Env.step + law     the same with basic_law computed in the loop
  VectorEnv(n).step  n cars on the same seed driven by the same actions,
                     one (n, 2) array per step, stepped by one thread; steps
                     per second per car (n = --cars, and 8)
  C++ n sessions     n sessions with the built-in autopilot stepped in turn
                     by a C++ loop, one frame each: VectorEnv's loop without
                     the environment, per car
  VectorEnv(n), k threads
                     VectorEnv(n).step with num_threads = 1 and 2, over wall
                     time (time.perf_counter: the CPU time of two threads is
                     twice the time they took); steps per second per car
  n processes over pipes
                     the vector environment users build today: one process
                     per car with an Env, stepped over a pipe (actions in,
                     the step's tuple out, pickled), as Gymnasium's
                     AsyncVectorEnv; per car, over wall time
  resident memory    VmRSS of a fresh process holding VectorEnv(1) and one
                     holding VectorEnv(--memory-cars), after a few steps
  Env.step, rgb_array the Env.step loop with render_mode="rgb_array": what
                     keeping the frames for the pictures costs a step
  rgb_array render   Env.render() of render_mode="rgb_array" in a loop, 480 x
                     480 pictures per second, the car on the run's frame
                     --frames with its driven line up to there
  two busy processes how many cores the machine gave: a plain Python loop in
                     one process, then in two at once, each process's loop
                     rate summed over the rate of one alone (2.0: two whole
                     cores; 1.0: the two shared one)

The cars share one read-only copy of the track (its collision grids, walls,
meshes and centre line), so many cars cost little more cache than one; all of
them drive the same seed with the same actions, which may let the processor's
branch predictor learn each frame's path from the first car: per car, many
cars can step faster than one alone.

Each measure runs --rounds times, interleaved, and the best round counts:
the machine is shared, and the best round is the one least disturbed. The
in-process measures of one thread count this process's CPU time
(time.process_time), which other programs on the machine disturb less than
the wall time; the threaded ones, the runner's (its own summary) and the
busy processes' are over wall time.
"""

import argparse
import multiprocessing
import os
import re
import subprocess
import sys
import time

import numpy as np
from tqdm import tqdm

import redeze


clock = time.process_time


def cxx_loop(args):
    session = redeze.Session(args.track, frame_ms=args.frame_ms)
    start = clock()
    session.run(seconds=args.frames * args.frame_ms / 1000.0)
    elapsed = clock() - start
    assert session.state["frames"] == args.frames, session.state["frames"]
    return args.frames / elapsed


def runner(args):
    program = os.path.join(redeze.build_folder(), "redeze-headless")
    out = subprocess.run(
        [program, "--track", args.track, "--frame-ms", str(args.frame_ms), "--telemetry", os.devnull,
         "--seconds", str(args.frames * args.frame_ms / 1000.0)],
        check=True, capture_output=True, text=True).stdout
    # The speed-up has five figures where the wall time has whole milliseconds.
    speed_up = float(re.search(r"^speed-up: ([0-9.]+)x", out, re.M).group(1))
    return speed_up * 1000.0 / args.frame_ms


def cxx_in_turn(args, cars):
    sessions = [redeze.Session(args.track, frame_ms=args.frame_ms) for _ in range(cars)]
    start = clock()
    assert redeze._redeze._step_in_turn(sessions, args.vector_frames)
    return args.vector_frames * cars / (clock() - start)


def process_per_car(connection, track, frame_ms):
    """A worker of the baseline: one Env, stepped over its pipe, as Gymnasium's
    AsyncVectorEnv's workers (actions in, the step's tuple out, pickled)."""
    env = redeze.Env(track, frame_ms=frame_ms, on_contact="continue", max_episode_steps=None)
    connection.send(env.reset())
    while True:
        action = connection.recv()
        if action is None:
            break
        connection.send(env.step(action))
    env.close()


def processes_per_car(args, actions, cars):
    """One process per car over pipes: the vector environment users build
    today; steps per second per car over wall time."""
    context = multiprocessing.get_context("fork")
    pipes = [context.Pipe() for _ in range(cars)]
    workers = [context.Process(target=process_per_car, args=(child, args.track, args.frame_ms), daemon=True)
               for _, child in pipes]
    for worker in workers:
        worker.start()
    for parent, _ in pipes:
        parent.recv()
    frames = actions[: args.process_frames]
    start = time.perf_counter()
    for action in frames:
        batch = np.array(action, dtype=np.float32)
        for parent, _ in pipes:
            parent.send(batch)
        results = [parent.recv() for parent, _ in pipes]
        np.stack([r[0] for r in results])  # the batched observation a caller needs
    elapsed = time.perf_counter() - start
    for parent, _ in pipes:
        parent.send(None)
    for worker in workers:
        worker.join()
    return len(frames) * cars / elapsed


RESIDENT = """
import sys, numpy as np, redeze
env = redeze.VectorEnv(int(sys.argv[1]), sys.argv[2], num_threads=1)
env.reset()
for _ in range(10):
    env.step(np.tile([0.0, 0.5], (env.num_envs, 1)))
print(next(int(line.split()[1]) for line in open("/proc/self/status") if line.startswith("VmRSS:")))
"""


def resident_kb(args, cars):
    """Resident memory, kB, of a fresh process holding VectorEnv(cars) after a few steps."""
    out = subprocess.run([sys.executable, "-c", RESIDENT, str(cars), args.track], check=True,
                         capture_output=True, text=True).stdout
    return int(out)


def record_actions(args):
    env = redeze.Env(args.track, frame_ms=args.frame_ms, on_contact="continue", max_episode_steps=None)
    obs, _ = env.reset()
    actions = []
    for _ in range(args.frames):
        action = tuple(float(v) for v in redeze.basic_law(obs))
        actions.append(action)
        obs, *_ = env.step(action)
    env.close()
    return actions


def session_replay(args, actions):
    session = redeze._redeze.Session(redeze.tracks.archive_of(args.track, None), args.frame_ms, 1, "caller",
                                     "", "", "", "")
    rows = np.array(actions, dtype=np.float64)
    start = clock()
    assert redeze._redeze._replay(session, rows)
    return len(actions) / (clock() - start)


def env_replay(args, actions, render_mode=None):
    env = redeze.Env(args.track, frame_ms=args.frame_ms, on_contact="continue", render_mode=render_mode,
                     max_episode_steps=None)
    env.reset()
    step = env.step
    start = clock()
    for action in actions:
        step(action)
    elapsed = clock() - start
    env.close()
    return len(actions) / elapsed


def rgb_array_renders(args, actions, pictures=500):
    env = redeze.Env(args.track, frame_ms=args.frame_ms, on_contact="continue", render_mode="rgb_array",
                     max_episode_steps=None)
    env.reset()
    for action in actions:
        env.step(action)
    render = env.render
    render()  # the track and the driven line drawn the first time
    start = clock()
    for _ in range(pictures):
        render()
    elapsed = clock() - start
    env.close()
    return pictures / elapsed


def env_with_law(args):
    env = redeze.Env(args.track, frame_ms=args.frame_ms, on_contact="continue", max_episode_steps=None)
    obs, _ = env.reset()
    law = redeze.basic_law
    start = clock()
    for _ in range(args.frames):
        obs, _, _, _, _ = env.step(law(obs))
    elapsed = clock() - start
    env.close()
    return args.frames / elapsed


def vector_replay(args, actions, cars, threads=1, timer=clock):
    env = redeze.VectorEnv(cars, args.track, frame_ms=args.frame_ms, seed=[1] * cars, on_contact="continue",
                           num_threads=threads, max_episode_steps=None)
    env.reset()
    batches = [np.tile(np.array(a, dtype=np.float32), (cars, 1)) for a in actions[: args.vector_frames]]
    step = env.step
    start = timer()
    for batch in batches:
        step(batch)
    elapsed = timer() - start
    env.close()
    return len(batches) * cars / elapsed


BUSY_LOOP = """
import sys, time
start = float(sys.argv[1])
while time.time() < start:
    time.sleep(0.001)
t = time.perf_counter()
n = 0
for _ in range(3_000_000):
    n += 1
print(3_000_000 / (time.perf_counter() - t))
"""


def busy_processes(count):
    """Loop iterations per second, summed over count processes started together."""
    start = time.time() + 0.3
    children = [subprocess.Popen([sys.executable, "-c", BUSY_LOOP, str(start)], stdout=subprocess.PIPE, text=True)
                for _ in range(count)]
    return sum(float(child.communicate()[0]) for child in children)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--frames", type=int, default=20000, help="frames of the one-car measures")
    parser.add_argument("--vector-frames", type=int, default=1500, help="frames of the many-car measures")
    parser.add_argument("--process-frames", type=int, default=200, help="frames of the process-per-car baseline")
    parser.add_argument("--cars", type=int, default=64)
    parser.add_argument("--memory-cars", type=int, default=1024)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--track", default="default")
    parser.add_argument("--frame-ms", type=int, default=16)
    args = parser.parse_args()

    actions = record_actions(args)
    measures = {
        "C++ session loop": lambda: cxx_loop(args),
        "redeze-headless": lambda: runner(args),
        "session's own step": lambda: session_replay(args, actions),
        "Env.step": lambda: env_replay(args, actions),
        "Env.step + law": lambda: env_with_law(args),
        "Env.step, rgb_array": lambda: env_replay(args, actions, "rgb_array"),
        "rgb_array render": lambda: rgb_array_renders(args, actions),
        "VectorEnv(8).step": lambda: vector_replay(args, actions, 8),
        f"VectorEnv({args.cars}).step": lambda: vector_replay(args, actions, args.cars),
        f"C++ {args.cars} sessions": lambda: cxx_in_turn(args, args.cars),
        f"VectorEnv({args.cars}), 1 thread": lambda: vector_replay(args, actions, args.cars, 1, time.perf_counter),
        f"VectorEnv({args.cars}), 2 threads": lambda: vector_replay(args, actions, args.cars, 2, time.perf_counter),
        "one busy process": lambda: busy_processes(1),
        "two busy processes": lambda: busy_processes(2),
    }
    best = {name: 0.0 for name in measures}
    # The measures take minutes: a bar on a terminal's standard error.
    with tqdm(total=args.rounds * len(measures), unit="measure", file=sys.stderr, disable=None) as bar:
        for _ in range(args.rounds):
            for name, measure in measures.items():
                bar.set_postfix_str(name)
                best[name] = max(best[name], measure())
                bar.update(1)
    # Once: each starts its own processes, and memory is no race.
    best[f"{args.cars} processes over pipes"] = processes_per_car(args, actions, args.cars)
    memory_one, memory_many = resident_kb(args, 1), resident_kb(args, args.memory_cars)

    reference = best["C++ session loop"]
    print(f"{args.frames} frames of {args.frame_ms} ms on '{args.track}' ({args.vector_frames} for many cars, "
          f"{args.process_frames} for the processes), best of {args.rounds} rounds, "
          f"{len(os.sched_getaffinity(0))} CPUs allowed of {os.cpu_count()}")
    for name, rate in best.items():
        if "busy" in name or name == "rgb_array render":
            continue
        unit = "steps/s per car" if "(" in name or "sessions" in name or "processes" in name else "steps/s"
        print(f"  {name:28s} {rate:10.0f} {unit:16s} {100.0 * rate / reference:6.1f} % of the C++ loop")
    own = best["session's own step"]
    overhead_us = 1e6 / best["Env.step"] - 1e6 / own
    print(f"  Env.step costs {overhead_us:.2f} us per step more than its session's own step "
          f"({1e6 / own:.2f} us, the same frames stepped in C++); "
          f"{100.0 * best['Env.step'] / best['redeze-headless']:.1f} % of redeze-headless's frames per second")
    print(f"  render_mode='rgb_array': {best['rgb_array render']:.0f} pictures of 480 x 480 per second "
          f"(the goal: 500); Env.step with it runs at {100.0 * best['Env.step, rgb_array'] / best['Env.step']:.1f} % "
          f"of the rate without")
    vector, alone = best[f"VectorEnv({args.cars}).step"], best[f"C++ {args.cars} sessions"]
    one, two = best[f"VectorEnv({args.cars}), 1 thread"], best[f"VectorEnv({args.cars}), 2 threads"]
    print(f"  VectorEnv({args.cars}, num_threads=1) per car: {100.0 * one / reference:.1f} % of the C++ session "
          f"loop over wall time ({100.0 * vector / reference:.1f} % over CPU time); "
          f"{100.0 * vector / alone:.1f} % of the same {args.cars} sessions stepped in turn by C++ alone")
    cores = best["two busy processes"] / best["one busy process"]
    print(f"  VectorEnv({args.cars}) with 2 threads: {two / one:.2f} times the rate with 1 (wall time); "
          f"two busy processes ran {cores:.2f} times as fast as one: the machine gave {cores:.2f} cores")
    processes = best[f"{args.cars} processes over pipes"]
    print(f"  VectorEnv({args.cars}), 1 thread: {one / processes:.1f} times the steps per second of one process "
          f"per car over pipes ({processes:.0f} per car); 2 threads: {two / processes:.1f} times")
    per_car = (memory_many - memory_one) / (args.memory_cars - 1)
    print(f"  resident memory: VectorEnv(1) {memory_one / 1024:.1f} MB, VectorEnv({args.memory_cars}) "
          f"{memory_many / 1024:.1f} MB: {per_car:.0f} kB per car")
    return 0


if __name__ == "__main__":
    sys.exit(main())
