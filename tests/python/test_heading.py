"""The car's angles in every info (sim/heading.h): heading_deg unwrapped from
the start's direction, and beside it direction_deg, wrapped into (-180, 180]
and measured from +X as track descriptions measure directions: the angle
atan2(dz, dx) of the way the car moves."""

import math

import numpy as np

import redeze

LAPS = 3


def wrapped(angle):
    return math.remainder(angle, 360.0)


def test_after_three_laps_the_heading_counts_the_turns_and_the_direction_is_wrapped():
    env = redeze.Env(on_contact="continue")
    obs, info = env.reset()
    assert info["heading_deg"] == 0.0 and info["direction_deg"] == 180.0  # the start faces -X
    before = info
    moved = 0
    while info["laps"] < LAPS:
        obs, _, _, _, info = env.step(redeze.basic_law(obs))
        assert -180.0 < info["direction_deg"] <= 180.0
        assert abs(wrapped(info["direction_deg"] - (info["heading_deg"] + 180.0))) < 1e-9
        dx, dz = info["x_mm"] - before["x_mm"], info["z_mm"] - before["z_mm"]
        if math.hypot(dx, dz) > 20:  # well under way: the car moves where it faces
            moved += 1
            assert abs(wrapped(math.degrees(math.atan2(dz, dx)) - info["direction_deg"])) < 2.0, info
        before = info
    env.close()
    assert moved > 500
    assert info["heading_deg"] < -1000  # three laps of a track that turns right


def test_every_environment_gives_the_direction_beside_the_heading():
    env = redeze.Env(seed=3)
    vector = redeze.VectorEnv(2, seed=3)
    race = redeze.RaceEnv(cars=1, seed=3)
    session = redeze.Session(seed=3, caller=True)
    try:
        obs, info = env.reset()
        vector.reset()
        race.reset()
        for _ in range(300):
            action = redeze.basic_law(obs)
            obs, _, _, _, info = env.step(action)
            _, _, _, _, infos = vector.step(np.array([action, action], dtype=np.float32))
            _, _, _, _, race_infos = race.step({"car_1": action})
            session.step(*action)
        assert infos["direction_deg"].dtype == np.float64 and infos["_direction_deg"].all()
        assert list(infos["direction_deg"]) == [info["direction_deg"]] * 2
        assert race_infos["car_1"]["direction_deg"] == info["direction_deg"]
        assert session.state["direction_deg"] == info["direction_deg"]
        assert info["direction_deg"] != 180.0  # it has turned
    finally:
        env.close()
        vector.close()
        race.close()
        session.finish()
