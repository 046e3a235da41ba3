"""Plug-ins that fail, driving a Session or a RaceEnv's opponent: each ends
its car's run in error with a line naming the plug-in, every file whole;
in a race the car whose plug-in gave NaN is parked and the others race on."""

import math
import os
import subprocess
import sys
import textwrap

import pytest

import redeze


def faulty(build, fault):
    return os.path.join(build, "tests", "plugins", f"libfaulty_plugin_{fault}.so")


def trace_frames(path):
    """The frames of a trace, every line whole (after the facts and the header)."""
    with open(path, "rb") as f:
        text = f.read()
    assert text.endswith(b"\n")
    return text.count(b"\n") - 2


@pytest.mark.parametrize("fault, says", [
    ("compute_nan", "gave steering nan and throttle 0.5 at frame 10"),
    ("compute_inf", "gave steering 0 and throttle inf at frame 10"),
])
def test_a_session_ends_in_error_at_a_command_that_is_not_a_number(build, tmp_path, fault, says):
    session = redeze.Session(autopilot=faulty(build, fault), trace=tmp_path / "trace.csv")
    assert session.run(seconds=2) == "error"
    assert says in session.error
    state = session.state
    assert state["frames"] == 10 and math.isfinite(state["x_mm"]) and state["speed_mm_s"] == 0
    with pytest.raises(RuntimeError, match="steering"):
        session.step()
    session.finish()
    assert trace_frames(tmp_path / "trace.csv") == 10


@pytest.mark.parametrize("fault, says", [
    ("exit_0", "called exit(0) in compute"),
    ("exit_3", "called exit(3) in compute"),
    ("factory_exits", "called exit(0) in its factory"),
])
def test_a_plug_in_that_exits_ends_the_interpreter_as_failed_with_the_files_whole(build, tmp_path, fault, says):
    script = textwrap.dedent(f"""
        import redeze
        session = redeze.Session(autopilot={faulty(build, fault)!r}, trace="trace.csv")
        session.run(seconds=2)
        print("the script went on")
    """)
    done = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 1, done.stderr
    assert "the script went on" not in done.stdout
    assert says in done.stderr and f"faulty_plugin_{fault}" in done.stderr
    assert done.stderr.count("\n") == 1, done.stderr
    if fault != "factory_exits":
        assert trace_frames(tmp_path / "trace.csv") == 9


def test_a_race_parks_an_opponent_that_gives_nan_and_races_on(build):
    env = redeze.RaceEnv(cars=1, opponents=[faulty(build, "compute_nan") + ":after_ms=3000"], laps=1)
    obs, infos = env.reset()
    laps = 0
    for _ in range(4000):
        obs, rewards, terminated, truncated, infos = env.step({"car_1": redeze.basic_law(obs["car_1"])})
        laps = infos["car_1"]["laps"]
        if terminated["car_1"] or truncated["car_1"]:
            break
    assert laps == 1 and env.end == "completed"
    opponent = env.standings()[1]
    assert opponent["parked"] and "car 2 (" in opponent["end_reason"] and "steering nan" in opponent["end_reason"]
    assert math.isfinite(opponent["x_mm"]) and opponent["speed_mm_s"] == 0
    assert not env.standings()[0]["parked"] and env.standings()[0]["end_reason"] is None
    env.close()


def contained(script, cwd):
    """script run by a Python of its own in a PID namespace of its own, bounded by
    timeout: whatever a plug-in leaves running goes with the namespace."""
    return subprocess.run(["unshare", "--pid", "--fork", "--mount-proc", "timeout", "120", sys.executable, "-c",
                           textwrap.dedent(script)], cwd=cwd, capture_output=True, text=True, timeout=180)


@pytest.mark.parametrize("fault, says", [
    ("compute_crashes", "in its own process was killed by signal 6 (Aborted) in compute at frame 10"),
    ("null_write", "in its own process was killed by signal 11"),
    ("exit_0", "called exit(0) in compute (at frame 10)"),
    ("compute_throws", "threw an exception in compute: wheel fell off at 160 ms (at frame 10)"),
    ("compute_nan", "gave steering nan and throttle 0.5 at frame 10"),
    ("endless_loop", "took longer than the 1 s of its frame timeout in compute at frame 10"),
    ("fork", "started a new process (a fork) in compute at frame 10"),
])
def test_an_isolated_plug_in_ends_its_run_in_error_and_the_interpreter_goes_on(build, tmp_path, fault, says):
    done = contained(f"""
        import redeze
        session = redeze.Session(autopilot={faulty(build, fault)!r}, isolate=True, frame_timeout_s=1,
                                 trace="trace.csv")
        print(session.run(seconds=2), session.state["frames"])
        print(session.error)
        session.finish()
    """, tmp_path)
    assert done.returncode == 0, done.stderr
    end, error = done.stdout.splitlines()
    assert end == "error 10" and says in error and f"faulty_plugin_{fault}" in error
    assert trace_frames(tmp_path / "trace.csv") == 10


def test_an_isolated_plug_in_drives_as_it_does_in_this_process(example_plugin):
    here = redeze.Session(autopilot=example_plugin, seed=4)
    apart = redeze.Session(autopilot=example_plugin, seed=4, isolate=True)
    assert here.run(laps=2) == apart.run(laps=2) == "laps"
    assert here.state == apart.state and here.laps == apart.laps


def test_an_isolated_opponent_that_crashes_ends_the_race_naming_its_car(build):
    env = redeze.RaceEnv(cars=1, opponents=[faulty(build, "compute_crashes")], isolate=True)
    env.reset()
    with pytest.raises(RuntimeError, match=r"car 2 \(.*in its own process was killed by signal 6"):
        for _ in range(20):
            env.step({"car_1": (0, 0.5)})
    assert env.agents == [] and env.end == "error"
    env.close()


@pytest.mark.parametrize("make, says", [
    (lambda: redeze.Session(isolate=True), "isolate=True runs a plug-in in a process of its own"),
    (lambda: redeze.Session(autopilot="x.so", isolate="yes"), "isolate must be True or False"),
    (lambda: redeze.RaceEnv(frame_timeout_s=0), "frame_timeout_s must be"),
    (lambda: redeze.Env(frame_timeout_s=7200), "frame_timeout_s must be .* at most 3600"),
])
def test_bad_isolation_options_are_value_errors(make, says):
    with pytest.raises(ValueError, match=says):
        make()


def test_every_environment_takes_isolate():
    # Env's and VectorEnv's cars are their caller's: no plug-in to isolate.
    for env in (redeze.Env(isolate=True), redeze.VectorEnv(2, isolate=True)):
        assert env.options.isolate
        env.close()


def test_a_reset_starts_an_isolated_plug_in_whose_process_ended_anew(build):
    session = redeze.Session(autopilot=faulty(build, "compute_crashes"), isolate=True)
    for _ in range(2):
        assert session.run(seconds=2) == "error" and session.state["frames"] == 10
        assert "killed by signal 6" in session.error
        session.reset()
        assert session.state["frames"] == 0 and session.error == ""
