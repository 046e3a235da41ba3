"""redeze.EnvOptions: the options every environment takes, declared and
checked once, so that the three environments agree on each."""

import dataclasses
import inspect
import os

import pytest

import redeze

ENVIRONMENTS = {
    "Env": lambda **options: redeze.Env(**options),
    "VectorEnv": lambda **options: redeze.VectorEnv(2, **options),
    "RaceEnv": lambda **options: redeze.RaceEnv(**options),
}
OPTIONS = [f.name for f in dataclasses.fields(redeze.EnvOptions) if f.init]


@pytest.mark.parametrize("environment", [redeze.Env, redeze.VectorEnv, redeze.RaceEnv])
def test_every_option_is_a_keyword_of_every_environment_with_the_declared_default(environment):
    parameters = inspect.signature(environment).parameters
    for field in dataclasses.fields(redeze.EnvOptions):
        if not field.init:
            continue
        assert field.name in parameters, f"{environment.__name__} lacks {field.name}"
        # A race goes on after a wall contact unless asked (docs/guides/races.md).
        if environment is redeze.RaceEnv and field.name == "on_contact":
            assert parameters[field.name].default == "continue"
            continue
        # A race's time allowed ends it: no step limit unless asked.
        if environment is redeze.RaceEnv and field.name == "max_episode_steps":
            assert parameters[field.name].default is None
            continue
        assert parameters[field.name].default == field.default, (environment.__name__, field.name)


@pytest.mark.parametrize("name", ENVIRONMENTS)
@pytest.mark.parametrize("options, message", [
    ({"track": "moon"}, r"no track 'moon' \(tracks: default, fast, narrows, technical\)"),
    ({"archive": "/no/such.pk3"}, "no track archive"),
    ({"frame_ms": 0}, "frame_ms must be a whole number of milliseconds from 1 to 1000"),
    ({"lap_timeout_s": -1.0}, "lap_timeout_s must be a finite number of seconds > 0"),
    ({"on_contact": "bounce"}, "on_contact must be one of 'terminate', 'continue'"),
    ({"contact_penalty": float("nan")}, "contact_penalty must be a finite number >= 0"),
    ({"render_mode": "ansi"}, "render_mode must be None, 'human' or 'rgb_array'"),
    ({"vary": 3}, "vary must be None, a preset's name"),
    ({"max_episode_steps": 0}, r"max_episode_steps must be None \(no limit\) or a whole number of steps from 1"),
    ({"max_episode_steps": 2.5}, "max_episode_steps must be None"),
    ({"max_episode_steps": True}, "max_episode_steps must be None"),
])
def test_a_bad_option_is_refused_alike_by_every_environment(name, options, message):
    with pytest.raises(ValueError, match=message):
        ENVIRONMENTS[name](**options)


@pytest.mark.parametrize("name", ENVIRONMENTS)
def test_a_keyword_that_is_no_option_is_a_type_error_naming_the_environment(name):
    with pytest.raises(TypeError, match=rf"^{name}\(\) got an unexpected keyword argument 'max_speed'$"):
        ENVIRONMENTS[name](max_speed=3)


def test_the_checks_fill_in_what_the_cars_are_given(build):
    named = redeze.EnvOptions(track="narrows", frame_ms=20, on_contact="continue")
    assert named.track_archive == os.path.join(build, "tracks", "narrows.pk3")
    assert (named.frame_ms, named.end_on_contact, named.track_difficulty) == (20, False, None)
    given = redeze.EnvOptions(track="narrows", archive=named.track_archive)
    assert given.track_archive == named.track_archive and given.end_on_contact
    generated = redeze.EnvOptions(track="random:hard")
    assert generated.track_difficulty == "hard"
    assert generated.track_archive == redeze.EnvOptions().track_archive  # the default track, their template
    # A changed copy is checked anew.
    with pytest.raises(ValueError, match="frame_ms"):
        dataclasses.replace(named, frame_ms=0)
    assert dataclasses.replace(named, track="fast").track_archive.endswith("fast.pk3")


def test_each_environment_keeps_its_checked_options_and_drives_by_them():
    env = redeze.Env("technical", frame_ms=20, lap_timeout_s=0.1, on_contact="continue", vary="mild")
    try:
        assert env.options.track_archive == env.archive and env.options.frame_ms == 20
        env.reset()
        info = None
        for _ in range(10):
            _, _, terminated, truncated, info = env.step((0.0, 0.0))
            if truncated:
                break
        assert truncated and not terminated  # the lap timeout of 0.1 s, in frames of 20 ms
        assert info["time_ms"] == 120 and "vary" in info
    finally:
        env.close()
    race = redeze.RaceEnv(cars=1, track="fast", frame_ms=32)
    try:
        assert race.options.track_archive == race.archive and race.options.frame_ms == 32
        _, infos = race.reset()
        _, _, _, _, infos = race.step({"car_1": (0.0, 0.0)})
        assert infos["car_1"]["time_ms"] == 32
    finally:
        race.close()


def test_a_race_is_refused_on_generated_tracks():
    with pytest.raises(ValueError, match=r"a race is on a track of files, not on generated tracks \(track='random'\)"):
        redeze.RaceEnv(track="random")
