"""redeze.RaceEnv: PettingZoo's parallel conventions, the runner's race byte
for byte, bad input."""

import os
import subprocess

import numpy as np
import pytest

import redeze


def drive(env, steps=None):
    """Every agent driven by the basic law until the race ends (or steps)."""
    obs, infos = env.reset()
    n = 0
    while env.agents and (steps is None or n < steps):
        obs, rewards, terminations, truncations, infos = env.step(
            {a: redeze.basic_law(obs[a]) for a in env.agents}
        )
        n += 1
    return obs, infos, n


def test_the_race_is_the_runners_byte_for_byte(build, tmp_path, example_plugin):
    runner = os.path.join(build, "redeze-headless")
    subprocess.run(
        [runner, "--laps", "2", "--seed", "3", "--car=", "--car=", "--car", example_plugin + ":top_speed=7000",
         "--telemetry", "runner.csv", "--trace", "runner_trace.csv"],
        cwd=tmp_path, check=True, stdout=subprocess.DEVNULL,
    )
    env = redeze.RaceEnv(cars=2, seed=3, laps=2, opponents=[example_plugin + ":top_speed=7000"],
                         telemetry=tmp_path / "env.csv", trace=tmp_path / "env_trace.csv")
    _, _, steps = drive(env)
    assert env.end == "completed"
    env.close()
    for car in ("", ".car2", ".car3"):
        for runner_file, env_file in (("runner", "env"), ("runner_trace", "env_trace")):
            expected = (tmp_path / f"{runner_file}{car}.csv").read_bytes()
            assert expected and (tmp_path / f"{env_file}{car}.csv").read_bytes() == expected, car
    assert steps == len((tmp_path / "runner.csv").read_bytes().splitlines())


def test_the_parallel_api():
    env = redeze.RaceEnv(cars=2, opponents=[None], laps=1)
    assert env.possible_agents == ["car_1", "car_2"]
    assert env.agents == []
    assert env.observation_space("car_2").shape == (5,)
    assert env.action_space("car_1").shape == (2,)
    obs, infos = env.reset(seed=4)
    assert env.agents == env.possible_agents and env.num_agents == 2 and env.max_num_agents == 2
    assert set(obs) == set(infos) == {"car_1", "car_2"}
    assert obs["car_1"].dtype == np.float32 and obs["car_1"].shape == (5,)
    out = env.step({"car_1": (0.0, 1.0), "car_2": np.array([0.0, 0.5])})
    assert len(out) == 5 and all(set(d) == {"car_1", "car_2"} for d in out)
    obs, rewards, terminations, truncations, infos = out
    assert isinstance(rewards["car_1"], float) and terminations == {"car_1": False, "car_2": False}
    assert infos["car_2"]["time_ms"] == 16 and infos["car_2"]["car"] == 2
    standings = env.standings()
    assert [s["car"] for s in standings] == [1, 2, 3]
    assert sorted(s["position"] for s in standings) == [1, 2, 3]
    assert len(env.grid) == 3 and env.grid[0] == (8600.0, -5000.0, 0.0)
    # To the end: every agent at once.
    _, infos, _ = drive(env)
    assert env.agents == [] and env.end == "completed"
    assert all(info["finished"] for info in infos.values())
    with pytest.raises(RuntimeError, match="reset"):
        env.step({"car_1": (0, 0), "car_2": (0, 0)})
    env.close()
    with pytest.raises(RuntimeError, match="closed"):
        env.reset()


def test_equal_seeds_repeat_a_race():
    env = redeze.RaceEnv(cars=1, opponents=[None, None], seed=9)
    first, _, _ = drive(env, steps=120)
    again, _, _ = drive(env, steps=120)
    assert np.array_equal(first["car_1"], again["car_1"])
    env.reset(seed=10)
    other, _, _ = drive(env, steps=120)
    assert not np.array_equal(first["car_1"], other["car_1"])
    env.close()


def test_the_car_behind_that_runs_into_another_is_held_and_penalised():
    # Car 1 brakes on its place; car 2, behind it on the right, turns left into it.
    env = redeze.RaceEnv(cars=2, laps=1)
    env.reset()
    for _ in range(200):
        obs, rewards, _, _, infos = env.step({"car_1": (0.0, -1.0), "car_2": (-0.5, 0.4)})
        if infos["car_2"]["car_contacts"]:
            break
    assert infos["car_2"]["car_contacts"] == infos["car_1"]["car_contacts"] == 1
    assert infos["car_2"]["car_contacts_behind"] == 1 and infos["car_1"]["car_contacts_behind"] == 0
    assert infos["car_2"]["car_contact"] and infos["car_2"]["speed_mm_s"] == 0  # held, stopped
    assert rewards["car_2"] == -10.0 and rewards["car_1"] == 0.0
    env.close()


@pytest.mark.parametrize(
    "options, message",
    [
        ({"cars": 0}, "cars must be"),
        ({"cars": 9}, "cars must be"),
        ({"cars": 4, "opponents": [None] * 5}, "at most 8 cars"),
        ({"opponents": "lib.so"}, "opponents must be a list"),
        ({"opponents": [3]}, r"opponents\[0\] must be"),
        ({"opponents": [":a=1"]}, "takes no parameters"),
        ({"car_contact": "bounce"}, "car_contact must be"),
        ({"on_contact": "stop"}, "on_contact must be"),
        ({"laps": 0}, "needs seconds"),
        ({"track": "moon"}, "moon"),
        ({"opponents": ["/no/such/lib.so"]}, "car 2"),
    ],
)
def test_bad_options_are_value_errors(options, message):
    with pytest.raises(ValueError, match=message):
        redeze.RaceEnv(**options)


def test_bad_actions_are_refused_and_nothing_is_stepped():
    env = redeze.RaceEnv(cars=2)
    with pytest.raises(RuntimeError, match="reset"):
        env.step({"car_1": (0, 0), "car_2": (0, 0)})
    env.reset()
    for actions, message in [
        ({"car_1": (0, 0)}, "missing: car_2"),
        ({"car_1": (0, 0), "car_2": (0, 0), "car_3": (0, 0)}, "unknown: 'car_3'"),
        ({"car_1": (0, 0), "car_2": (float("nan"), 0)}, "car_2"),
        ({"car_1": "fast", "car_2": (0, 0)}, "car_1"),
        ([(0, 0), (0, 0)], "must be a dict"),
    ]:
        with pytest.raises(ValueError, match=message):
            env.step(actions)
    assert env.standings()[0]["time_ms"] == 0
    env.close()


def test_a_plug_in_that_throws_ends_the_race_naming_its_car(build):
    plugin = os.path.join(build, "tests", "plugins", "libfaulty_plugin_compute_throws.so")
    env = redeze.RaceEnv(cars=1, opponents=[None, plugin])
    env.reset()
    with pytest.raises(RuntimeError, match=r"car 3 \(.*wheel fell off"):
        for _ in range(20):
            env.step({"car_1": (0, 0.5)})
    assert env.agents == [] and env.end == "error"
    env.close()
