"""Env.snapshot()/restore() and Session.snapshot()/restore(): a run restored at
frame k goes on exactly as the run that never stopped; other bytes are a
ValueError and change nothing."""

import pickle

import numpy as np
import pytest

import redeze

FRAMES = 650  # past the first passage through the arch and a completed lap


def drive(env, frames, record=None):
    """Steps env with the basic law; returns the steps' (obs, reward, terminated, truncated)."""
    obs = env._live().observation()
    out = []
    for _ in range(frames):
        obs, reward, terminated, truncated, _ = env.step(redeze.basic_law(obs))
        out.append((obs.tobytes(), reward, terminated, truncated))
    return out


def lines(path, first):
    with open(path, "rb") as f:
        return f.read().split(b"\n")[first:]


@pytest.mark.parametrize("k", [0, 1, 333])
def test_env_restored_at_k_goes_on_as_the_run_that_never_stopped(tmp_path, k):
    whole = redeze.Env("default", seed=4, telemetry=tmp_path / "whole.csv", trace=tmp_path / "whole_trace.csv")
    whole.reset()
    drive(whole, k)
    kept = pickle.loads(pickle.dumps(whole.snapshot()))
    rest = drive(whole, FRAMES - k)
    assert whole.laps, "the run should complete a lap"
    whole_laps = whole.laps
    whole.close()

    other = redeze.Env("default", seed=99, telemetry=tmp_path / "other.csv", trace=tmp_path / "other_trace.csv")
    other.reset()
    obs, info = other.restore(kept)
    assert info["time_ms"] == 16 * k
    assert drive(other, FRAMES - k) == rest
    assert other.laps == whole_laps
    other.close()
    assert lines(tmp_path / "other.csv", 0) == lines(tmp_path / "whole.csv", k)
    # After the trace's facts line and header.
    assert lines(tmp_path / "other_trace.csv", 2) == lines(tmp_path / "whole_trace.csv", 2 + k)

    # The same environment, taken back after it drove on.
    again = redeze.Env("default", seed=4)
    again.reset()
    drive(again, k)
    here = again.snapshot()
    drive(again, 100)
    again.restore(here)
    assert drive(again, FRAMES - k) == rest
    again.close()


def test_session_with_a_plugin_restores_its_state_too(tmp_path, example_plugin):
    def run(session, frames):
        for _ in range(frames):
            session.step()
        return session.state

    whole = redeze.Session("technical", autopilot=example_plugin, seed=2)
    run(whole, 300)
    kept = whole.snapshot()
    end = run(whole, 300)

    other = redeze.Session("technical", autopilot=example_plugin, seed=2)
    run(other, 17)  # its own filter memory, which the restore must replace
    other.restore(kept)
    assert run(other, 300) == end


def test_other_bytes_are_a_value_error_and_change_nothing(tmp_path):
    env = redeze.Env("default", seed=3)
    twin = redeze.Env("default", seed=3)
    env.reset()
    twin.reset()
    drive(env, 40)
    drive(twin, 40)
    good = env.snapshot()

    elsewhere = redeze.Env("technical")
    elsewhere.reset()
    slower = redeze.Env("default", frame_ms=20)
    slower.reset()
    flipped = bytearray(good)
    flipped[len(good) // 2] ^= 1
    bad = [
        (elsewhere.snapshot(), "another track"),
        (slower.snapshot(), "20 ms"),
        (bytes(flipped), "damaged"),
        (good[:-5], "damaged|not a session snapshot"),
        (b"", "not a session snapshot"),
        (pickle.dumps(good), "not a session snapshot"),
    ]
    for value, says in bad:
        with pytest.raises(ValueError, match=says):
            env.restore(value)
    with pytest.raises(TypeError, match="bytes"):
        env.restore("not bytes")
    assert drive(env, 60) == drive(twin, 60)
    for e in (env, twin, elsewhere, slower):
        e.close()
    with pytest.raises(RuntimeError, match="closed"):
        env.restore(good)


def test_a_snapshot_is_small(tmp_path):
    env = redeze.Env("default")
    env.reset()
    drive(env, FRAMES)
    laps = len(env.laps)
    assert laps >= 1
    assert len(env.snapshot()) - 21 * laps <= 1024
    env.close()
