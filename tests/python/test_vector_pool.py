"""redeze.VectorEnv's threads and its send/recv: every car's run the same bit
for bit whatever the thread count and batch size, bad calls that step no car
twice and lose none, close() with cars in flight, a car whose file fails."""

import os
import subprocess
import sys

import numpy as np
import pytest

import redeze

CARS = 4
FRAMES = 300
WALL_CAR = 3  # full throttle into a wall, again and again: autoresets


def action_of(car, obs):
    return (1.0, 1.0) if car == WALL_CAR else redeze.basic_law(obs)


def actions_of(cars, observations):
    return np.array([action_of(i, o) for i, o in zip(cars, observations)], dtype=np.float64)


def row_of(row, obs, rewards, terminated, truncated, infos):
    """Everything a car reports in one row, as exact values."""
    keys = sorted(k for k in infos if not k.startswith("_") and k != "env_id")
    return (obs[row].tobytes(), rewards[row], terminated[row], truncated[row]) + tuple(infos[k][row] for k in keys)


def sinks(folder):
    os.makedirs(folder)
    return ([os.path.join(folder, f"telemetry_{i}.csv") for i in range(CARS)],
            [os.path.join(folder, f"trace_{i}.txt") for i in range(CARS)])


def files_of(telemetry, trace):
    return [(open(a, "rb").read(), open(b, "rb").read()) for a, b in zip(telemetry, trace)]


def run_steps(folder, threads):
    """FRAMES step() calls; each car's rows, and its files' bytes after close()."""
    telemetry, trace = sinks(folder)
    env = redeze.VectorEnv(CARS, seed=5, num_threads=threads, telemetry=telemetry, trace=trace)
    rows = [[] for _ in range(CARS)]
    obs, infos = env.reset()
    assert list(infos["env_id"]) == list(range(CARS))
    for _ in range(FRAMES):
        result = env.step(actions_of(range(CARS), obs))
        obs, infos = result[0], result[4]
        assert list(infos["env_id"]) == list(range(CARS))
        for i in range(CARS):
            rows[i].append(row_of(i, *result))
    env.close()
    return rows, files_of(telemetry, trace)


def run_async(folder, threads, batch, budget):
    """Car i sent budget[i] times through send/recv, each car's action from its
    own latest observation; each car's rows received, the sends made, and the
    files' bytes after close() (which waits for the cars still in flight)."""
    telemetry, trace = sinks(folder)
    env = redeze.VectorEnv(CARS, seed=5, num_threads=threads, batch_size=batch, telemetry=telemetry, trace=trace)
    rows = [[] for _ in range(CARS)]
    sent = [0] * CARS
    obs, _ = env.reset()

    def send(cars, observations):
        env.send(actions_of(cars, observations), cars)
        for i in cars:
            sent[i] += 1

    send(list(range(CARS)), obs)
    while env._live().pending >= batch:
        result = env.recv()
        obs, infos = result[0], result[4]
        ids = [int(i) for i in infos["env_id"]]
        assert len(ids) == batch and ids == sorted(ids)
        again = []
        for row, i in enumerate(ids):
            rows[i].append(row_of(row, *result))
            if sent[i] < budget[i]:
                again.append(row)
        if again:
            send([ids[row] for row in again], obs[again])
    env.close()
    return rows, sent, files_of(telemetry, trace)


@pytest.fixture(scope="module")
def one_thread(tmp_path_factory):
    return run_steps(str(tmp_path_factory.mktemp("pool") / "one_thread"), 1)


def test_two_threads_step_every_car_as_one_thread(one_thread, tmp_path):
    rows, files = one_thread
    # The run is worth comparing: the wall car ends episodes and is reset, the
    # others drive on (rewards: metres of progress).
    assert sum(r[2] for r in rows[WALL_CAR]) >= 2
    assert all(sum(r[1] for r in rows[i]) > 1 for i in range(WALL_CAR))
    two_rows, two_files = run_steps(str(tmp_path / "two"), 2)
    for i in range(CARS):
        assert two_rows[i] == rows[i], i
        assert two_files[i] == files[i], i
        assert files[i][0] and files[i][1]


def test_every_batch_size_steps_every_car_the_same(one_thread, tmp_path):
    rows, _ = one_thread
    # Half the cars a batch: the cars come back in whatever order the threads
    # finish them, and end with different numbers of steps.
    half_rows, sent, half_files = run_async(str(tmp_path / "half"), 2, CARS // 2, [FRAMES] * CARS)
    # One car a batch, one thread, each car given exactly the same steps.
    single_rows, single_sent, single_files = run_async(str(tmp_path / "single"), 1, 1, sent)
    assert single_sent == sent
    for i in range(CARS):
        assert single_files[i] == half_files[i], i
        assert single_rows[i] == rows[i][: sent[i]], i
        assert half_rows[i] == single_rows[i][: len(half_rows[i])] and len(half_rows[i]) >= sent[i] - 1, i


@pytest.mark.parametrize("arguments, message", [
    ({"num_threads": 0}, "num_threads must be a whole number from 1"),
    ({"num_threads": 1.5}, "num_threads must be a whole number from 1"),
    ({"batch_size": 0}, r"batch_size must be a whole number from 1 to 3, not 0"),
    ({"batch_size": 4}, r"batch_size must be a whole number from 1 to 3, not 4"),
    ({"copy": None}, "copy must be True or False"),
    ({"trace": ["a"]}, r"trace must give one path \(or None\) per car \(3\), not 1"),
])
def test_bad_pool_options(arguments, message):
    with pytest.raises(ValueError, match=message):
        redeze.VectorEnv(3, **arguments)


def test_bad_sends_and_receives_step_no_car_twice_and_lose_none():
    env = redeze.VectorEnv(3, batch_size=2, num_threads=2)
    try:
        env.reset()
        with pytest.raises(RuntimeError, match=r"^recv\(\) without a car in flight: send\(\) first$"):
            env.recv()
        go = np.tile([0.0, 0.8], (3, 1))
        env.send(go[:1], [2])
        with pytest.raises(RuntimeError, match=r"waits for 2 cars, but only 1 are in flight"):
            env.recv()
        for actions, ids, error, message in [
            (go[:1], [2], RuntimeError, r"car 2 is in flight \(sent, not yet received\)"),
            (go[:2], [0, 2], RuntimeError, "car 2 is in flight"),
            (go[:2], [1, 1], ValueError, "car 1 is named twice"),
            (go[:1], [3], ValueError, r"no car 3 \(cars 0 to 2\)"),
            (go[:1], [-1], ValueError, "no car -1"),
            (go[:1], [0.0], ValueError, "env_ids must be a non-empty 1-D sequence of car numbers"),
            (go[:1], [], ValueError, "env_ids must be a non-empty"),
            (go[:2], [0], ValueError, r"shape \(1, 2\)"),
            (go, None, RuntimeError, "car 2 is in flight"),
        ]:
            with pytest.raises(error, match=message):
                env.send(actions, ids)
        with pytest.raises(RuntimeError, match=r"step\(\) with 1 cars in flight"):
            env.step(go)
        env.send(go[:2], np.array([1, 0], dtype=np.uint8))
        seen = []
        for _ in range(2):  # three cars in flight, two a batch
            _, _, _, _, infos = env.recv()
            seen += list(infos["env_id"])
            if len(seen) == 2:
                env.send(go[:1], [seen[0]])
        # Each car came back once for each send, and made exactly its frames.
        assert sorted(seen) == sorted([0, 1, 2, seen[0]])
        assert env._live().pending == 0
        with pytest.raises(RuntimeError, match="without a car in flight"):
            env.recv()
        _, _, _, _, infos = env.step(go)
        frames = infos["time_ms"] // env.frame_ms
        assert sorted(frames) == [2, 2, 3] and frames[seen[0]] == 3
    finally:
        env.close()


def test_arrays_are_copies_unless_asked():
    copying = redeze.VectorEnv(2)
    reusing = redeze.VectorEnv(2, copy=False)
    go = np.tile([0.0, 0.8], (2, 1))
    try:
        first = [env.step(go) for env in (copying, reusing)]
        kept = [(r[0].copy(), r[4]["time_ms"].copy()) for r in first]
        second = [env.step(go) for env in (copying, reusing)]
        assert np.array_equal(first[0][0], kept[0][0]) and np.array_equal(first[0][4]["time_ms"], kept[0][1])
        assert first[1][0] is second[1][0] and first[1][4]["time_ms"] is second[1][4]["time_ms"]
        assert np.array_equal(second[0][0], second[1][0]) and not np.array_equal(second[1][0], kept[1][0])
    finally:
        copying.close()
        reusing.close()


@pytest.mark.parametrize("keep", ["arrays", "a view", "the infos"])
def test_kept_results_stay_valid_while_later_steps_reuse_what_was_let_go(keep):
    # The arrays of a step are written in place again only once Python has
    # let go of them: whatever the caller keeps of a step (an array, a view
    # of one, the infos dict) keeps its values through the steps after it.
    env = redeze.VectorEnv(3, batch_size=2, num_threads=2)
    go = np.tile([0.1, 0.9], (3, 1))
    try:
        env.reset()
        for _ in range(3):
            env.step(go)  # results dropped at once: the buffers go round
        obs, _, _, _, infos = env.step(go)
        kept = {"arrays": obs, "a view": obs[1:], "the infos": infos}[keep]
        expected = {k: v.copy() for k, v in kept.items()} if keep == "the infos" else kept.copy()
        then_ms = int(infos["time_ms"][0])
        del obs, infos
        for _ in range(4):
            later = env.step(go)
            for _ in range(2):
                env.send(go[:2], [0, 2])
                env.recv()
        assert later[4]["time_ms"][0] > then_ms
        if keep == "the infos":
            assert all(np.array_equal(kept[k], expected[k]) for k in expected)
        else:
            assert np.array_equal(kept, expected)
    finally:
        env.close()


def test_close_waits_for_the_cars_in_flight(tmp_path):
    trace = [str(tmp_path / f"trace_{i}.txt") for i in range(6)]
    env = redeze.VectorEnv(6, num_threads=2, trace=trace)
    env.reset()
    env.send(np.tile([0.0, 0.8], (6, 1)))
    env.close()
    # The facts line, the header and the one frame of each car, written out.
    assert [len(open(t).read().splitlines()) for t in trace] == [3] * 6
    with pytest.raises(RuntimeError, match="closed"):
        env.recv()
    env.close()


def test_the_interpreter_ends_with_cars_in_flight():
    # An open environment with its threads busy, left to the interpreter's end.
    code = ("import numpy as np, redeze\n"
            "env = redeze.VectorEnv(8, num_threads=2, batch_size=2)\n"
            "env.reset()\n"
            "env.send(np.tile([0.0, 0.8], (8, 1)))\n"
            "print('sent')\n")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0 and done.stdout == "sent\n", done.stderr


def test_a_car_whose_file_fails_raises_and_the_others_go_on():
    seeds = [21, 22, 23]
    env = redeze.VectorEnv(3, seed=seeds, batch_size=2, num_threads=2, trace=[None, "/dev/full", None])
    singles = [redeze.Env(seed=s) for s in seeds]
    try:
        obs, _ = env.reset()
        single_obs = [e.reset()[0] for e in singles]
        env.send(actions_of(range(3), obs))
        failures = 0
        steps = [0, 0, 0]
        while min(steps[0], steps[2]) < 700:
            try:
                obs, rewards, _, _, infos = env.recv()
            except RuntimeError as error:
                assert str(error).startswith("car 1 could not step: cannot write the trace file '/dev/full'")
                failures += 1
                continue
            ids = [int(i) for i in infos["env_id"]]
            for row, i in enumerate(ids):
                o, r, *_ = singles[i].step(action_of(i, single_obs[i]))
                single_obs[i] = o
                steps[i] += 1
                assert np.array_equal(obs[row], o) and rewards[row] == r, (i, steps[i])
            env.send(actions_of(ids, obs), ids)
        assert failures == 1 and 0 < steps[1] < 700 <= min(steps[0], steps[2])
        with pytest.raises(RuntimeError, match="car 1 could not write out its files: cannot write the trace"):
            env.close()
        assert env.closed
    finally:
        for e in singles:
            e.close()
