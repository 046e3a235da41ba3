"""max_episode_steps: every episode ends, as Gymnasium's registered
environments' do. A driver that laps well is truncated after the limit
(by default 3 minutes of simulated time), VectorEnv's cars are then reset by
their next step as after any end, and a race is truncated alike."""

import numpy as np
import pytest

import redeze


def drive_until_the_end(env, limit):
    """Steps the basic law until terminated or truncated (at most limit steps)."""
    obs, info = env.reset()
    for steps in range(1, limit + 1):
        obs, _, terminated, truncated, info = env.step(redeze.basic_law(obs))
        if terminated or truncated:
            return steps, terminated, truncated, info
    return None, False, False, info


def test_the_usual_loop_ends_for_a_driver_that_laps():
    env = redeze.Env()
    try:
        assert env.options.max_episode_steps == 11250  # 180 s of 16 ms frames
        steps, terminated, truncated, info = drive_until_the_end(env, 200000)
        assert (steps, terminated, truncated) == (11250, False, True)
        assert info["time_ms"] == 180000 and info["laps"] > 20
        with pytest.raises(RuntimeError, match="truncated: it has made its max_episode_steps steps"):
            env.step((0.0, 0.0))
        obs, info = env.reset()
        assert info["time_ms"] == 0
        env.step((0.0, 1.0))
    finally:
        env.close()


@pytest.mark.parametrize("options, steps", [
    ({"max_episode_steps": 7}, 7),
    ({"frame_ms": 1000, "lap_timeout_s": 1e6, "on_contact": "continue"}, 180),  # the default, in s
    ({"frame_ms": 7}, 25715),  # 180000 / 7, rounded up
])
def test_the_limit_and_its_default_in_steps(options, steps):
    env = redeze.Env(**options)
    try:
        assert env.options.max_episode_steps == steps
        if steps < 1000:
            assert drive_until_the_end(env, 10 * steps)[:3] == (steps, False, True)
    finally:
        env.close()


def test_no_limit_when_none():
    env = redeze.Env(frame_ms=1000, lap_timeout_s=1e6, on_contact="continue", max_episode_steps=None)
    try:
        assert env.options.max_episode_steps is None
        steps, _, _, info = drive_until_the_end(env, 400)
        assert steps is None and info["time_ms"] == 400000
    finally:
        env.close()


def test_a_restored_episode_keeps_its_count():
    env = redeze.Env(max_episode_steps=50)
    try:
        obs, _ = env.reset()
        for _ in range(30):
            obs, *_ = env.step(redeze.basic_law(obs))
        kept = env.snapshot()
        env.reset()
        obs, info = env.restore(kept)
        assert info["time_ms"] == 30 * 16
        for k in range(1, 21):
            obs, _, terminated, truncated, _ = env.step(redeze.basic_law(obs))
            assert truncated == (k == 20) and not terminated
    finally:
        env.close()


def test_vector_env_cars_are_truncated_and_reset_by_their_next_step():
    env = redeze.VectorEnv(3, max_episode_steps=10)
    try:
        env.reset()
        actions = np.tile([0.0, 0.3], (3, 1))
        for k in range(1, 11):
            _, _, terminated, truncated, infos = env.step(actions)
            assert not terminated.any() and list(truncated) == [k == 10] * 3
        obs, rewards, terminated, truncated, infos = env.step(actions)
        assert list(infos["time_ms"]) == [0] * 3 and not (terminated | truncated).any()
        assert list(rewards) == [0.0] * 3
        _, _, _, _, infos = env.step(actions)
        assert list(infos["time_ms"]) == [16] * 3
    finally:
        env.close()


def test_a_race_is_truncated_after_its_steps():
    with redeze.RaceEnv(cars=1) as plain:
        assert plain.options.max_episode_steps is None  # its time allowed ends it
    race = redeze.RaceEnv(cars=2, max_episode_steps=12)
    try:
        race.reset()
        for k in range(1, 13):
            _, _, terminations, truncations, _ = race.step({"car_1": (0.0, 0.3), "car_2": (0.0, 0.3)})
            assert truncations == {"car_1": k == 12, "car_2": k == 12}
            assert not any(terminations.values())
        assert race.agents == [] and race.end == "time"
    finally:
        race.close()
