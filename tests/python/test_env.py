"""redeze.Env: its conventions, its determinism, the runner's bytes, the ends
of an episode and every kind of bad input."""

import json
import os
import subprocess

import numpy as np
import pytest

import redeze


def drive_law(env, frames, seed=None):
    """The basic law for `frames` steps; returns the observations, rewards and infos."""
    obs, info = env.reset(seed=seed)
    observations, rewards, infos = [obs], [], [info]
    for _ in range(frames):
        obs, reward, terminated, truncated, info = env.step(redeze.basic_law(obs))
        observations.append(obs)
        rewards.append(reward)
        infos.append(info)
        assert not terminated and not truncated
    return np.array(observations), np.array(rewards), infos


@pytest.fixture
def env():
    e = redeze.Env()
    yield e
    e.close()


def test_reset_and_step_give_gymnasium_shapes_and_types(env):
    obs, info = env.reset(seed=5)
    assert obs.shape == (5,) and obs.dtype == np.float32
    assert env.observation_space.shape == (5,) and env.observation_space.dtype == np.float32
    assert env.action_space.shape == (2,) and env.action_space.dtype == np.float32
    assert list(env.action_space.low) == [-1, -1] and list(env.action_space.high) == [1, 1]
    assert env.observation_space.contains(obs)
    assert env.action_space.contains(env.action_space.sample())
    assert info["time_ms"] == 0 and info["laps"] == 0

    result = env.step(np.array([0.0, 1.0], dtype=np.float32))
    assert len(result) == 5
    obs, reward, terminated, truncated, info = result
    assert obs.shape == (5,) and obs.dtype == np.float32
    assert isinstance(reward, float) and isinstance(terminated, bool) and isinstance(truncated, bool)
    assert info["time_ms"] == 16
    for key in ["time_ms", "x_mm", "z_mm", "heading_deg", "speed_mm_s", "progress_mm", "lateral_mm", "distance_mm",
                "lap_progress_mm", "lap_elapsed_ms", "laps", "last_lap_s", "last_lap_valid", "best_lap_s",
                "contact", "contacts"]:
        assert key in info, key
    assert obs[4] == np.float32(info["speed_mm_s"]) > 0
    assert env.unwrapped is env and env.render_mode is None and env.spec is None
    assert env.render() is None
    assert isinstance(env.np_random.integers(10), (int, np.integer))


def test_equal_seeds_repeat_and_other_seeds_differ(env):
    first, rewards, _ = drive_law(env, 300, seed=3)
    again, rewards_again, _ = drive_law(env, 300, seed=3)
    kept, _, _ = drive_law(env, 300)  # reset() keeps seed 3
    other, _, _ = drive_law(env, 300, seed=4)
    assert np.array_equal(first, again) and np.array_equal(rewards, rewards_again)
    assert np.array_equal(first, kept)
    assert not np.array_equal(first, other)
    fresh = redeze.Env(seed=3)
    try:
        assert np.array_equal(drive_law(fresh, 300)[0], first)
    finally:
        fresh.close()


def test_the_basic_law_writes_the_runners_bytes(build, tmp_path):
    # Not the default seed nor track, and a reseed in place from another seed:
    # the environment must give the car exactly the law's commands.
    runner = os.path.join(build, "redeze-headless")
    subprocess.run([runner, "--track", "technical", "--laps", "2", "--frame-ms", "20", "--seed", "7",
                    "--telemetry", "runner.csv", "--trace", "runner_trace.csv", "--results", "results.json"],
                   cwd=tmp_path, check=True, capture_output=True)
    env = redeze.Env("technical", frame_ms=20, seed=99, on_contact="continue",
                     telemetry=tmp_path / "env.csv", trace=tmp_path / "env_trace.csv")
    obs, info = env.reset(seed=7)
    while info["laps"] < 2:
        obs, _, _, _, info = env.step(redeze.basic_law(obs))
    # Lap times read as the results file gives them (whole milliseconds),
    # not as widened f32 seconds.
    results = json.loads((tmp_path / "results.json").read_text())
    assert [lap["time_s"] for lap in env.laps] == [lap["time_s"] for lap in results["laps"]]
    assert info["last_lap_s"] == results["laps"][-1]["time_s"]
    assert info["best_lap_s"] == results["best_valid_lap_s"]
    env.close()
    assert (tmp_path / "env.csv").read_bytes() == (tmp_path / "runner.csv").read_bytes()
    assert (tmp_path / "env_trace.csv").read_bytes() == (tmp_path / "runner_trace.csv").read_bytes()


def test_the_reward_is_the_progress_in_metres(env):
    _, rewards, infos = drive_law(env, 400)
    assert rewards.sum() == pytest.approx(infos[-1]["distance_mm"] / 1000.0)
    assert infos[-1]["laps"] >= 1 and env.laps[0]["valid"]


def test_a_wall_contact_terminates_with_the_penalty_and_further_steps_fail():
    env = redeze.Env(contact_penalty=5.0)
    env.reset()
    for _ in range(2000):
        obs, reward, terminated, truncated, info = env.step((1.0, 1.0))  # full lock, full throttle
        if terminated:
            break
    assert terminated and info["contact"] and info["contacts"] == 1
    assert reward < -4.0  # the penalty, less at most a step's progress
    with pytest.raises(RuntimeError, match="episode has ended.*wall.*reset"):
        env.step((0.0, 0.0))
    obs, info = env.reset()
    assert info["contacts"] == 0
    env.step((0.0, 0.0))
    env.close()


def test_on_contact_continue_goes_on_and_counts_the_contacts():
    env = redeze.Env(on_contact="continue")
    env.reset()
    penalised = 0
    for _ in range(600):
        _, reward, terminated, truncated, info = env.step((1.0, 1.0))
        assert not terminated
        penalised += info["contact"]
    assert info["contacts"] >= 1 and penalised >= 1
    env.close()


def test_a_lap_over_the_timeout_truncates():
    env = redeze.Env(lap_timeout_s=0.5)
    env.reset()
    steps = 0
    truncated = False
    while not truncated:
        _, _, terminated, truncated, info = env.step((0.0, 0.0))  # stands still
        steps += 1
        assert not terminated
    assert info["lap_elapsed_ms"] > 500 and steps == 32  # 32 * 16 ms = 512 ms > 500
    with pytest.raises(RuntimeError, match="truncated.*lap timeout"):
        env.step((0.0, 0.0))
    env.close()


def test_actions_are_clipped(env):
    env.reset()
    clipped = env.step((5.0, -np.inf))
    env.reset()
    assert np.array_equal(env.step((1.0, -1.0))[0], clipped[0])


@pytest.mark.parametrize("action, message", [
    ((0.0,), r"shape \(2,\).*not \(1,\)"),
    ((0.0, 0.0, 0.0), r"shape \(2,\).*not \(3,\)"),
    (np.zeros((2, 1)), r"shape \(2,\).*not \(2, 1\)"),
    (0.5, r"not \(\)"),
    (None, r"not \(\)"),
    ("ab", "must be numbers.*not str"),
    ((np.nan, 0.0), r"NaN \(steering\)"),
    ((0.0, float("nan")), r"NaN \(throttle\)"),
])
def test_a_bad_action_is_refused_and_leaves_the_car_as_it_was(env, action, message):
    reference = redeze.Env()
    try:
        env.reset()
        reference.reset()
        for _ in range(50):
            env.step((0.1, 0.8))
            reference.step((0.1, 0.8))
        with pytest.raises(ValueError, match=message):
            env.step(action)
        mine = env.step((0.1, 0.8))
        theirs = reference.step((0.1, 0.8))
        assert np.array_equal(mine[0], theirs[0]) and mine[4] == theirs[4]
    finally:
        reference.close()


@pytest.mark.parametrize("options, message", [
    ({"track": "moon"}, r"no track 'moon' \(tracks: default, fast, narrows, technical\)"),
    ({"track": 3}, "track must be a track's name"),
    ({"archive": "/no/such.pk3"}, "no track archive"),
    ({"on_contact": "bounce"}, "on_contact must be one of 'terminate', 'continue'"),
    ({"frame_ms": 0}, "frame_ms must be a whole number of milliseconds from 1 to 1000"),
    ({"frame_ms": 16.5}, "frame_ms"),
    ({"seed": -1}, "seed must be a whole number from 0 to 4294967295"),
    ({"seed": 2**32}, "seed must be"),
    ({"lap_timeout_s": 0}, "lap_timeout_s must be a finite number of seconds > 0"),
    ({"lap_timeout_s": float("inf")}, "lap_timeout_s"),
    ({"contact_penalty": -1}, "contact_penalty must be a finite number >= 0"),
    ({"render_mode": "ansi"}, "render_mode must be None, 'human' or 'rgb_array'"),
    ({"telemetry": 5}, "telemetry must be a file path"),
    ({"trace": "/no/such/folder/trace.csv"}, "cannot write the trace file"),
])
def test_a_bad_option_is_a_value_error_saying_what_is_accepted(options, message):
    with pytest.raises(ValueError, match=message):
        redeze.Env(**options)


def test_bad_reset_arguments_and_a_closed_environment(env):
    with pytest.raises(ValueError, match="seed must be"):
        env.reset(seed=-5)
    with pytest.raises(ValueError, match="accepts the options .vary., not .start."):
        env.reset(options={"start": 3})
    env.reset(options={})
    env.close()
    env.close()
    assert env.closed
    with pytest.raises(RuntimeError, match="closed"):
        env.step((0.0, 0.0))
    with pytest.raises(RuntimeError, match="closed"):
        env.reset()


def test_the_tracks_are_found_beside_the_module():
    assert redeze.track_names() == ["default", "fast", "narrows", "technical"]
    env = redeze.Env("narrows")
    assert env.has_centre_line and env.centre_line_length_mm > 10000
    env.close()


def test_environments_on_threads_each_keep_their_own_run():
    # The steps release the GIL and each session keeps its own time: two
    # cars driven from two threads must each run as they run alone.
    import threading

    def run(seed, out):
        env = redeze.Env(seed=seed)
        out[seed] = drive_law(env, 300)[0]
        env.close()

    alone, threaded = {}, {}
    for seed in (2, 3):
        run(seed, alone)
    threads = [threading.Thread(target=run, args=(seed, threaded)) for seed in (2, 3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(np.array_equal(alone[s], threaded[s]) for s in (2, 3))


def test_episode_keys_join_every_info_and_step_keys_are_refused(env):
    # The hook the environment's options use for facts fixed per episode.
    _, plain = env.reset()
    env._set_episode_info({"track_seed": 5, "variation": "stock"})
    _, info = env.reset()
    stepped = env.step((0.0, 1.0))[4]
    assert info["track_seed"] == stepped["track_seed"] == 5 and stepped["variation"] == "stock"
    assert list(info)[: len(plain)] == list(plain) and {k: info[k] for k in plain} == plain
    for keys, message in [({"laps": 1}, "'laps' is a step's own key"), ({3: "x"}, "must be a str, not 3")]:
        with pytest.raises(ValueError, match=message):
            env._set_episode_info(keys)
    assert env.step((0.0, 1.0))[4]["track_seed"] == 5  # a refusal keeps the keys
    env._set_episode_info({})
    assert set(env.step((0.0, 1.0))[4]) == set(plain)
