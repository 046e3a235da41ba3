"""examples/python: the PD wall-follower beats the basic autopilot with valid
laps, and its tuning script runs."""

import os
import subprocess
import sys

import redeze

EXAMPLES = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                        "examples", "python")
sys.path.insert(0, EXAMPLES)

from wall_follower import WallFollower, drive  # noqa: E402


def test_the_wall_follower_laps_faster_than_the_basic_autopilot_with_valid_laps():
    env = redeze.Env("default")
    basic, basic_end = drive(env, redeze.basic_law, 3)
    mine, mine_end = drive(env, WallFollower(frame_ms=env.frame_ms), 3)
    env.close()
    assert basic_end == mine_end == "laps"
    assert all(lap["valid"] for lap in basic + mine)
    assert max(lap["time_s"] for lap in mine) < min(lap["time_s"] for lap in basic)


def test_the_tuning_script_prints_before_and_after():
    result = subprocess.run(
        ["/usr/bin/python3", "-B", os.path.join(EXAMPLES, "tune_wall_follower.py"), "--generations", "1",
         "--population", "4", "--seeds", "1", "--seconds", "12"],
        capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[0].startswith("before: 5/5 valid laps, best ")
    assert lines[-2].startswith("tuned gains: kp=")
    assert lines[-1].startswith("after:  ") and "valid laps, best" in lines[-1]


def test_the_policy_trainer_runs_and_draws_its_curve(tmp_path):
    # Two short updates on a few cars: the smoke test of a training run.
    result = subprocess.run(
        ["/usr/bin/python3", "-B", os.path.join(EXAMPLES, "train_policy.py"), "--updates", "2", "--envs", "4",
         "--steps", "32", "--curve", str(tmp_path / "curve.png"), "--save", str(tmp_path / "policy.npz")],
        capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert [line.split()[:2] for line in lines[:2]] == [["update", "1"], ["update", "2"]]
    assert lines[-1].startswith("not solved after 2 updates, ")
    assert (tmp_path / "curve.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    evaluated = subprocess.run(
        ["/usr/bin/python3", "-B", os.path.join(EXAMPLES, "train_policy.py"), "--evaluate",
         str(tmp_path / "policy.npz"), "--tracks", "narrows"], capture_output=True, text=True, timeout=300)
    assert evaluated.returncode == 0, evaluated.stderr
    assert evaluated.stdout.startswith("narrows: ")


def test_tuning_for_a_variation_writes_the_gains(tmp_path):
    result = subprocess.run(
        ["/usr/bin/python3", "-B", os.path.join(EXAMPLES, "tune_wall_follower.py"), "--generations", "1",
         "--population", "4", "--seeds", "2", "--seconds", "8", "--vary", "race-day", "--track",
         "default,narrows", "--json", str(tmp_path / "gains.json"), "--quiet"],
        capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    import json
    gains = json.loads((tmp_path / "gains.json").read_text())
    assert set(gains) == {"kp", "kd", "top_speed", "corner_speed", "braking", "front_margin"}
    assert WallFollower(**gains).gains["kp"] == gains["kp"]


def test_the_robustness_example_runs_small():
    result = subprocess.run(
        ["/usr/bin/python3", "-B", os.path.join(EXAMPLES, "robust_wall_follower.py"), "--generations", "1",
         "--seeds", "1", "--trials", "1", "--jobs", "2"],
        capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[0].startswith("tuned on none: kp=") and lines[1].startswith("tuned on race-day: kp=")
    assert [line.split("  ")[0] for line in lines[4:7]] == ["hand-set gains", "tuned on none", "tuned on race-day"]


def test_the_watching_example_saves_its_picture_and_replay(tmp_path):
    result = subprocess.run(
        ["/usr/bin/python3", "-B", os.path.join(EXAMPLES, "watch_episode.py"), "--laps", "1", "--picture",
         str(tmp_path / "top.png"), "--replay", str(tmp_path / "run.replay")],
        capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    assert (tmp_path / "top.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert (tmp_path / "run.replay").read_bytes().startswith(b"redeze-replay 1\n")
    assert result.stdout.splitlines()[-1].startswith("1 laps: ")


def test_the_held_out_evaluation_runs_and_prints_its_table():
    # One small generation each, one lap per track: the smoke test.
    result = subprocess.run(
        ["/usr/bin/python3", "-B", os.path.join(EXAMPLES, "generalise.py"), "--generations", "1", "--population", "2",
         "--tracks-per-generation", "1", "--seconds", "10", "--laps", "1", "--seeds", "1", "--held-out", "1"],
        capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    rows = result.stdout.splitlines()[-4:]
    assert [row[:20].strip() for row in rows] == ["basic autopilot", "hand-set gains", "tuned on default",
                                                  "tuned on generated"]
    assert rows[0].split()[2:4] == ["100%", "4.496"], rows[0]
