"""redeze.VectorEnv against single environments, its next-step autoreset and
its bad inputs."""

import numpy as np
import pytest

import redeze


def test_each_car_is_a_single_environment():
    # Four cars, each with its own seed and its own commands, including a car
    # that hits a wall and is reset: step by step the same as four Envs.
    n, frames = 4, 400
    seeds = [5, 6, 7, 8]
    vector = redeze.VectorEnv(n, seed=seeds)
    singles = [redeze.Env(seed=s) for s in seeds]
    try:
        obs, infos = vector.reset()
        assert obs.shape == (n, 5) and obs.dtype == np.float32
        single = [e.reset() for e in singles]
        assert np.array_equal(obs, np.array([o for o, _ in single]))
        single_obs = [o for o, _ in single]
        single_done = [False] * n
        resets = [0] * n
        for frame in range(frames):
            actions = np.array([redeze.basic_law(o) for o in single_obs], dtype=np.float32)
            actions[3] = (1.0, 1.0)  # car 3 drives into a wall, again and again
            obs, rewards, terminated, truncated, infos = vector.step(actions)
            assert rewards.dtype == np.float64 and terminated.dtype == bool and truncated.dtype == bool
            for i, e in enumerate(singles):
                if single_done[i]:  # next-step autoreset: the vector resets, the action is ignored
                    o, info = e.reset()
                    r, te, tr = 0.0, False, False
                    resets[i] += 1
                else:
                    o, r, te, tr, info = e.step(actions[i])
                single_obs[i], single_done[i] = o, te or tr
                assert np.array_equal(obs[i], o), (frame, i)
                assert (rewards[i], terminated[i], truncated[i]) == (r, te, tr), (frame, i)
                assert infos["distance_mm"][i] == info["distance_mm"] and infos["laps"][i] == info["laps"]
                assert infos["_laps"][i]
        assert resets == [0, 0, 0, resets[3]] and resets[3] >= 2
        assert min(infos["laps"][:3]) >= 1
    finally:
        vector.close()
        for e in singles:
            e.close()


def test_autoreset_in_the_next_step_keeps_the_seed():
    env = redeze.VectorEnv(2, seed=11)
    assert env.seeds == [11, 12]
    assert str(env.metadata["autoreset_mode"]).endswith(("NextStep", "NEXT_STEP"))
    first, _ = env.reset()
    actions = np.array([[1.0, 1.0], [0.0, 0.0]])
    for _ in range(2000):
        obs, rewards, terminated, _, infos = env.step(actions)
        if terminated[0]:
            break
    assert terminated[0] and not terminated[1]
    obs, rewards, terminated, truncated, infos = env.step(actions)
    assert np.array_equal(obs[0], first[0]) and rewards[0] == 0.0 and not terminated[0] and not truncated[0]
    assert infos["time_ms"][0] == 0 and infos["time_ms"][1] > 0
    assert env.seeds == [11, 12]
    env.close()


def test_spaces_and_seeds():
    env = redeze.VectorEnv(3, seed=[9, 9, 1])
    assert env.num_envs == 3
    assert env.observation_space.shape == (3, 5) and env.action_space.shape == (3, 2)
    assert env.single_observation_space.shape == (5,) and env.single_action_space.shape == (2,)
    obs, _ = env.reset()
    for _ in range(100):
        obs, *_ = env.step(np.tile([0.0, 0.7], (3, 1)))
    assert np.array_equal(obs[0], obs[1]) and not np.array_equal(obs[0], obs[2])
    env.reset(seed=20)
    assert env.seeds == [20, 21, 22]
    env.reset(seed=[1, 2, 3])
    assert env.seeds == [1, 2, 3]
    env.close()


@pytest.mark.parametrize("actions, message", [
    (np.zeros((3, 2)), r"shape \(2, 2\).*not \(3, 2\)"),
    (np.zeros(4), r"not \(4,\)"),
    (np.array([[0.0, 0.0], [0.0, np.nan]]), r"NaN \(throttle of car 1\)"),
    ("fast", "not str"),
])
def test_bad_actions_move_no_car(actions, message):
    env = redeze.VectorEnv(2)
    reference = redeze.VectorEnv(2)
    try:
        env.reset()
        reference.reset()
        go = np.tile([0.0, 0.9], (2, 1))
        env.step(go)
        reference.step(go)
        with pytest.raises(ValueError, match=message):
            env.step(actions)
        assert np.array_equal(env.step(go)[0], reference.step(go)[0])
    finally:
        env.close()
        reference.close()


@pytest.mark.parametrize("arguments, message", [
    ({"num_envs": 0}, "num_envs must be a whole number from 1"),
    ({"num_envs": 2, "seed": [1]}, r"one seed per car \(2\), not 1"),
    ({"num_envs": 2, "seed": 2**32 - 1}, "room for 2 consecutive seeds"),
    ({"num_envs": 2, "seed": [1, -1]}, "each seed must be"),
    ({"num_envs": 2, "track": "moon"}, "no track 'moon' \\(tracks:"),
    ({"num_envs": 2, "on_contact": "ignore"}, "on_contact must be one of"),
])
def test_bad_options(arguments, message):
    with pytest.raises(ValueError, match=message):
        redeze.VectorEnv(**arguments)


def test_a_closed_vector_environment_refuses_to_step():
    env = redeze.VectorEnv(1)
    env.close()
    with pytest.raises(RuntimeError, match="closed"):
        env.step(np.zeros((1, 2)))


def test_episode_keys_give_each_received_car_its_value():
    env = redeze.VectorEnv(3, batch_size=2, num_threads=2)
    try:
        env._set_episode_info({"track_seed": [40, 41, 42], "variation": ["a", "bb", "c"]})
        _, infos = env.reset()
        assert list(infos["track_seed"]) == [40, 41, 42] and infos["_track_seed"].all()
        env.send(np.zeros((3, 2)))
        for _ in range(2):
            *_, infos = env.recv()
            assert [40 + i for i in infos["env_id"]] == list(infos["track_seed"])
            assert list(infos["variation"]) == [["a", "bb", "c"][i] for i in infos["env_id"]]
            env.send(np.zeros((2, 2)), infos["env_id"])
        for keys, message in [({"laps": [1, 2, 3]}, "'laps' is a step's own key"),
                              ({"env_id": [1, 2, 3]}, "'env_id' is a step's own key"),
                              ({"track_seed": [1, 2]}, r"one value per car \(3\)"),
                              ({"track_seed": [None, 1, 2]}, "one value per car"),
                              ({5: [1, 2, 3]}, "must be a str")]:
            with pytest.raises(ValueError, match=message):
                env._set_episode_info(keys)
        env._set_episode_info({})
        _, infos = env.reset()
        assert "track_seed" not in infos
    finally:
        env.close()
