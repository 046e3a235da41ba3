"""Env.snapshot()/restore() and Session.snapshot()/restore(): a run restored at
frame k goes on exactly as the run that never stopped; other bytes are a
ValueError and change nothing."""

import os
import pickle
import struct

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


def fnv1a(data):
    h = 14695981039346656037
    for byte in data:
        h = ((h ^ byte) * 1099511628211) % 2**64
    return h


def crafted(snapshot, changes):
    """snapshot with each (format, offset, value) of changes written in and
    its checksum made to fit: bytes that read, whose state a run never
    reaches. Offsets into the layout of session/session_snapshot.cpp."""
    body = bytearray(snapshot[:-8])
    for fmt, offset, value in changes:
        struct.pack_into(fmt, body, offset, value)
    return bytes(body) + struct.pack("<Q", fnv1a(body))


# The layout's offsets: the record's frames and time, its lap's elapsed
# time; the car's position, its latest motion step and its speed.
FRAMES_AT, TIME_AT, LAP_ELAPSED_AT = 20, 24, 90
CAR_X_AT, CAR_Y_AT, LAST_STEP_AT, SPEED_AT = 132, 136, 164, 168


@pytest.mark.parametrize("changes, says", [
    ([("<f", CAR_X_AT, float("nan"))], "car x is nan"),
    ([("<f", CAR_X_AT, 1e30)], "car x is 1e.30 mm"),
    ([("<f", SPEED_AT, -1e6)], "car speed is -1e.06 mm/s"),
    ([("<f", CAR_Y_AT, 500.0)], "car height 500 mm"),
    ([("<I", TIME_AT, 4294967000)], "lies past the 4000000 s"),
])
def test_a_crafted_state_is_a_value_error_and_changes_nothing(changes, says):
    env = redeze.Env("default", seed=3)
    twin = redeze.Env("default", seed=3)
    env.reset()
    twin.reset()
    drive(env, 40)
    drive(twin, 40)
    bad = crafted(env.snapshot(), changes)
    with pytest.raises(ValueError, match=says):
        env.restore(bad)
    assert drive(env, 60) == drive(twin, 60)
    env.close()
    twin.close()


def test_an_episode_without_a_length_is_truncated_at_the_longest_a_run_lasts():
    # Time never wraps: a car standing at its start for 3999999 s of 1 s frames
    # makes one more frame, and the episode is truncated there.
    env = redeze.Env("default", frame_ms=1000, lap_timeout_s=4_000_000, max_episode_steps=None)
    env.reset()
    late = 3_999_999_000
    env.restore(crafted(env.snapshot(), [("<I", FRAMES_AT, late // 1000), ("<I", TIME_AT, late),
                                         ("<I", LAP_ELAPSED_AT, late), ("<I", LAST_STEP_AT, late)]))
    _, _, terminated, truncated, info = env.step((0.0, 0.0))
    assert info["time_ms"] == 4_000_000_000 and truncated and not terminated
    with pytest.raises(RuntimeError, match="4000000 s, the longest a run lasts"):
        env.step((0.0, 0.0))
    env.close()


def test_a_plug_in_state_larger_than_a_snapshot_holds_is_refused_when_taken(build):
    huge = os.path.join(build, "tests", "plugins", "libfaulty_plugin_huge_state.so")
    session = redeze.Session(autopilot=huge)
    session.step()
    with pytest.raises(RuntimeError, match="saved a state of 17825792 bytes; a snapshot holds at most 16777216"):
        session.snapshot()
    session.step()
