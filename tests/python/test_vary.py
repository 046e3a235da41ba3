"""Car variations in Python: Env(vary=...), reset(options={"vary": ...}),
VectorEnv drawing each car from its seed, Session(vary=...), and what the
infos record under "vary"."""

import json
import os
import pathlib
import subprocess

import numpy as np
import pytest

import redeze
from redeze import vary as variations


def drive(env, steps=300):
    obs, info = env.reset()
    out = []
    for _ in range(steps):
        obs, _, terminated, truncated, info = env.step(redeze.basic_law(obs))
        out.append(obs)
        if terminated or truncated:
            break
    return np.array(out)


def test_the_preset_none_is_the_model_car():
    with redeze.Env(seed=4) as plain, redeze.Env(seed=4, vary="none") as none:
        assert np.array_equal(drive(plain), drive(none))
        _, info = none.reset()
        parameters = redeze._redeze.vary_parameters()
        assert info["vary"] == dict({"preset": "none"}, **{p["name"]: p["model"] for p in parameters})
        assert "vary" not in plain.reset()[1]


def test_a_varied_env_writes_the_runners_bytes_and_records_the_car(build, tmp_path):
    runner = os.path.join(build, "redeze-headless")
    subprocess.run([runner, "--laps", "1", "--seed", "7", "--vary", "race-day", "--telemetry", "runner.csv",
                    "--results", "results.json"], cwd=tmp_path, check=True, capture_output=True)
    env = redeze.Env(seed=7, vary="race-day", on_contact="continue", telemetry=tmp_path / "env.csv")
    obs, info = env.reset()
    while info["laps"] < 1:
        obs, _, _, _, info = env.step(redeze.basic_law(obs))
    env.close()
    assert (tmp_path / "env.csv").read_bytes() == (tmp_path / "runner.csv").read_bytes()
    # The same values as the results file, every step.
    assert info["vary"] == json.loads((tmp_path / "results.json").read_text())["vary"]


def test_each_reset_draws_the_car_of_its_seed_and_options_change_it():
    with redeze.Env(seed=1, vary="harsh") as env:
        first = env.reset()[1]["vary"]
        assert env.reset()[1]["vary"] == first  # the same seed, the same car
        other = env.reset(seed=2)[1]["vary"]
        assert other["drive_gain_mm_s2"] != first["drive_gain_mm_s2"]
        stepped = env.step((0.0, 0.5))[4]
        assert stepped["vary"] == other
        mild = env.reset(options={"vary": {"preset": "mild", "command_delay_frames": 2,
                                            "lidar_bias_mm": (-5, 5)}})[1]["vary"]
        assert mild["preset"] == "mild" and mild["command_delay_frames"] == 2
        assert -5 <= mild["lidar_bias_mm"] <= 5
        assert "vary" not in env.reset(options={"vary": None})[1]
        assert "vary" not in env.step((0.0, 0.5))[4]


def test_a_vary_file_by_its_path(tmp_path):
    path = tmp_path / "car.json"
    path.write_text('{"preset": "race-day", "steering_offset": 0.02}')
    with redeze.Env(vary=pathlib.Path(path)) as env:
        v = env.reset()[1]["vary"]
        assert v["preset"] == "race-day" and v["file"] == str(path) and v["steering_offset"] == 0.02


@pytest.mark.parametrize("vary, message", [
    ("dusty", r"vary: no preset 'dusty' \(the presets are 'none', 'mild', 'race-day', 'harsh'\)"),
    (3, "vary must be None, a preset's name"),
    ({"drive_gain": 1}, "vary: no parameter 'drive_gain'"),
    ({"drive_gain_mm_s2": (9000, 8000)}, "drive_gain_mm_s2: the range's low end is above its high end"),
    ({"drive_gain_mm_s2": 1e6}, "drive_gain_mm_s2: outside its bounds, from 2000 to 20000 mm/s"),
    ({"command_delay_frames": 1.5}, "command_delay_frames: a whole number of frames is wanted"),
    ({"lidar_noise_mm": float("nan")}, "lidar_noise_mm must be a finite number or"),
    ({"lidar_noise_mm": (1, 2, 3)}, "lidar_noise_mm must be a finite number or"),
    ({"lidar_noise_mm": True}, "lidar_noise_mm must be a finite number or"),
    ({"preset": 2}, "'preset' must be a preset's name"),
    ({"preset": 'mild", "x'}, "no preset"),
    (pathlib.Path("/no/such/car.json"), "vary: vary file '/no/such/car.json': cannot be read"),
])
def test_a_bad_variation_is_a_value_error_and_changes_nothing(vary, message):
    with pytest.raises(ValueError, match=message):
        redeze.Env(vary=vary)
    with redeze.Env(vary="mild") as env:
        before = env.reset()[1]["vary"]
        with pytest.raises(ValueError, match=message):
            env.reset(options={"vary": vary})
        assert env.reset()[1]["vary"] == before


def test_vector_env_draws_each_car_from_its_seed():
    with redeze.VectorEnv(3, seed=10, vary="harsh", num_threads=2) as vec:
        _, infos = vec.reset()
        cars = infos["vary"]
        assert cars.shape == (3,) and infos["_vary"].all()
        for i in range(3):
            with redeze.Env(seed=10 + i, vary="harsh") as env:
                one = env.reset()[1]["vary"]
            assert {name: cars[i][name].item() for name in cars.dtype.names} == one
        assert len(set(cars["drive_gain_mm_s2"])) == 3
        stepped = vec.step(np.zeros((3, 2)))[4]
        assert np.array_equal(stepped["vary"], cars)
        _, infos = vec.reset(options={"vary": None})
        assert "vary" not in infos and "vary" not in vec.step(np.zeros((3, 2)))[4]


def test_session_with_a_variation():
    session = redeze.Session(seed=5, vary="race-day")
    assert session.variation["preset"] == "race-day"
    with redeze.Env(seed=5, vary="race-day") as env:
        assert env.reset()[1]["vary"] == session.variation
    assert redeze.Session(seed=5).variation is None


def test_per_car_records_hold_every_parameter():
    cars = variations.per_car([{"preset": "mild", "file": "a.json", "drive_gain_mm_s2": 8000.5,
                                "command_delay_frames": 1}, None])
    assert cars.dtype.names[:2] == ("preset", "file") and cars.dtype.names[2:] == variations.PARAMETERS
    assert cars["drive_gain_mm_s2"][0] == 8000.5 and cars["command_delay_frames"].dtype == np.int64
    assert variations.per_car([None, None]) is None


def test_a_race_draws_each_car_from_its_own_seed():
    race = redeze.RaceEnv(cars=1, opponents=[None], seed=3, vary="harsh", laps=1)
    try:
        race.reset()
        cars = race.variations()
        assert [c["preset"] for c in cars] == ["harsh", "harsh"]
        assert cars[0]["drive_gain_mm_s2"] != cars[1]["drive_gain_mm_s2"]
        with redeze.Env(seed=3, vary="harsh") as env:
            assert env.reset()[1]["vary"] == cars[0]  # car 1 keeps the race's seed
        # A bad variation changes nothing.
        with pytest.raises(ValueError):
            race.reset(options={"vary": "gale"})
        with pytest.raises(ValueError, match="accepts the options 'vary'"):
            race.reset(options={"track_seed": 1})
        assert race.variations() == cars
        # reset()'s option, and the draw in every info of the agents.
        _, infos = race.reset(options={"vary": "mild"})
        mild = race.variations()
        assert [c["preset"] for c in mild] == ["mild", "mild"]
        assert infos["car_1"]["vary"] == mild[0]
        _, _, _, _, infos = race.step({"car_1": (0.0, 0.3)})
        assert infos["car_1"]["vary"] == mild[0]
        _, infos = race.reset(options={"vary": None})
        assert race.variations() == [None, None] and "vary" not in infos["car_1"]
    finally:
        race.close()
