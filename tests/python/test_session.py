"""redeze.Session: the session driven by the built-in autopilot or a plug-in."""

import pytest

import redeze


def test_a_run_to_its_laps_reads_the_judged_laps():
    session = redeze.Session("default", seed=1)
    assert session.run(laps=2) == "laps"
    state = session.state
    assert state["laps"] == 2 and state["frames"] == state["time_ms"] // 16
    assert [lap["valid"] for lap in session.laps] == [True, True]
    session.reset(seed=1)
    assert session.state["frames"] == 0 and session.laps == []
    assert session.run(seconds=1.0) == "time" and session.state["time_ms"] == 992


def test_a_plugin_with_parameters_drives(example_plugin):
    session = redeze.Session(autopilot=example_plugin, autopilot_parameters="top_speed=7500")
    assert session.run(laps=1) == "laps"


@pytest.mark.parametrize("arguments, error, message", [
    ({"autopilot": "/no/such.so"}, RuntimeError, "cannot load the autopilot library '/no/such.so'"),
    ({"autopilot": "x.so", "caller": True}, ValueError, "not both"),
    ({"autopilot_parameters": "a=1"}, ValueError, "need an autopilot"),
    ({"track": "moon"}, ValueError, "no track 'moon'"),
])
def test_bad_sessions(arguments, error, message):
    with pytest.raises(error, match=message):
        redeze.Session(**arguments)


def test_a_run_needs_a_limit_and_a_reset_a_seed():
    session = redeze.Session()
    with pytest.raises(ValueError, match="needs a limit"):
        session.run()
    for seed in (-1, 2**32, 2**80, "1", 1.0, True):
        with pytest.raises(ValueError, match="seed must be a whole number from 0 to 4294967295"):
            session.reset(seed=seed)
