"""Env and VectorEnv on generated tracks: a new track each episode, the same
as redeze-track's archive of it, named in the info."""

import os
import subprocess

import numpy as np
import pytest

import redeze

STEP = redeze.random_tracks.STREAM_STEP


def drive(env, frames, seed=None, options=None):
    observation, info = env.reset(seed=seed, options=options)
    seen = [observation.copy()]
    for _ in range(frames):
        observation, _, terminated, truncated, info = env.step(redeze.basic_law(observation))
        seen.append(observation.copy())
        if terminated or truncated:
            break
    return np.array(seen), info


@pytest.mark.parametrize("vary", [None, "mild"])
def test_each_episode_drives_the_next_track_of_the_stream(vary):
    env = redeze.Env("random", seed=5, vary=vary)
    try:
        seeds, lengths = [], set()
        for _ in range(3):
            _, info = env.reset()
            seeds.append(info["track_seed"])
            lengths.add(env.centre_line_length_mm)
        assert seeds == [5, (5 + STEP) % 2**32, (5 + 2 * STEP) % 2**32]
        assert len(lengths) == 3
        assert env.track_seed == seeds[-1]
        _, info = env.reset(seed=9)
        assert info["track_seed"] == 9
        _, info = env.reset(options={"track_seed": 1234})
        assert info["track_seed"] == 1234
        _, info = env.reset()
        assert info["track_seed"] == (9 + STEP) % 2**32, "a chosen track leaves the stream where it was"
        _, _, _, _, info = env.step((0.0, 0.3))
        assert info["track_seed"] == (9 + STEP) % 2**32
    finally:
        env.close()


def test_a_varied_vector_env_starts_each_car_on_the_first_track_of_its_stream():
    env = redeze.VectorEnv(2, "random", seed=5, vary="mild")
    try:
        first, info = env.reset()
        assert list(info["track_seed"]) == [5, 6]
        again, _ = env.reset(seed=5)
        assert np.array_equal(first, again)
    finally:
        env.close()


def test_an_episode_is_the_run_on_redeze_tracks_archive_of_its_track(build, tmp_path):
    archive = tmp_path / "random-medium-77.pk3"
    subprocess.run([os.path.join(build, "redeze-track"), "random", "77", "--difficulty", "medium", "-o", str(archive)],
                   check=True, capture_output=True)
    generated = redeze.Env("random:medium", seed=77, render_mode="rgb_array")
    from_file = redeze.Env(archive=archive, seed=77, render_mode="rgb_array")
    try:
        a, info = drive(generated, 400)
        b, _ = drive(from_file, 400)
        assert info["track_seed"] == 77
        assert np.array_equal(a, b)
        assert generated.centre_line_length_mm == from_file.centre_line_length_mm
        assert np.array_equal(generated.render(), from_file.render()), "the top view draws the episode's track"
        first = generated.render()
        generated.reset()
        assert not np.array_equal(generated.render(), first), "and the next episode's"
    finally:
        generated.close()
        from_file.close()


def test_generated_track_describes_the_track(tmp_path):
    track = redeze.generated_track(77, "medium")
    assert track["name"] == "random-medium-77"
    assert 25000 <= track["length_mm"] <= 45000
    assert '"format": "redeze-track 1"' in track["description"]


def test_bad_tracks_and_options_are_refused_and_leave_the_env_as_it_was():
    with pytest.raises(ValueError, match="'random', 'random:medium' or 'random:hard'"):
        redeze.Env("random:insane")
    plain = redeze.Env("default")
    try:
        with pytest.raises(ValueError, match="accepts the options 'vary', not 'track_seed'"):
            plain.reset(options={"track_seed": 3})
        assert plain.track_seed is None
    finally:
        plain.close()
    env = redeze.Env("random", seed=1)
    try:
        env.reset()
        for options, message in (({"track_seed": -1}, "from 0 to 4294967295"), ({"track_seed": 2**32}, "from 0"),
                                 ({"track_seed": 1.5}, "whole number"), ({"track": 1}, "not 'track'"),
                                 ({"track_seed": 1, "x": 2}, "not 'x'")):
            with pytest.raises(ValueError, match=message):
                env.reset(options=options)
        assert env.track_seed == 1
    finally:
        env.close()


def test_every_car_of_a_vector_env_gets_tracks_of_its_own(tmp_path):
    env = redeze.VectorEnv(3, track="random", seed=20, num_threads=2)
    try:
        _, infos = env.reset()
        assert list(infos["track_seed"]) == [20, 21, 22]
        # Full throttle ends episodes at the walls: each car's next episode is
        # on its stream's next track.
        actions = np.tile([0.0, 1.0], (3, 1))
        for _ in range(600):
            _, _, terminated, truncated, infos = env.step(actions)
        assert set(infos["track_seed"]) - {20, 21, 22}, "autoreset moved cars to new tracks"
        for car, seed in enumerate(infos["track_seed"]):
            assert int(seed) in {(20 + car + k * STEP) % 2**32 for k in range(600)}
        _, infos = env.reset(seed=20, options={"track_seed": 7})
        assert list(infos["track_seed"]) == [7, 8, 9]
        _, infos = env.reset(options={"track_seed": [3, 1, 2]})
        assert list(infos["track_seed"]) == [3, 1, 2]
        assert env.track_seeds == [3, 1, 2]
        with pytest.raises(ValueError, match="one seed per car"):
            env.reset(options={"track_seed": [1, 2]})
    finally:
        env.close()


def wall_pixels(picture):
    return np.all(picture == (48, 48, 58), axis=2)


def test_a_vector_env_car_is_drawn_on_the_track_its_autoreset_took_it_to():
    env = redeze.VectorEnv(1, track="random", seed=20, render_mode="rgb_array")
    try:
        _, infos = env.reset()
        before = env.render()
        for _ in range(600):
            _, _, terminated, truncated, infos = env.step(np.array([[0.0, 1.0]]))
            if int(infos["track_seed"][0]) != 20:
                break
        seed = int(infos["track_seed"][0])
        assert seed != 20, "full throttle ended the first episode at a wall"
        after = env.render()
    finally:
        env.close()
    with redeze.Env("random", render_mode="rgb_array") as alone:
        alone.reset(options={"track_seed": seed})
        expected = alone.render()
    assert not np.array_equal(wall_pixels(after), wall_pixels(before))
    assert np.array_equal(wall_pixels(after), wall_pixels(expected))
