"""Every time limit of the Python API stops at the longest a run lasts
(4000000 simulated s, as the runner's --seconds and --lap-timeout): a
larger one is a ValueError naming it, before anything runs."""

import pytest

import redeze


@pytest.mark.parametrize("make, says", [
    (lambda: redeze.Env(frame_ms=1000, lap_timeout_s=1e12), "lap_timeout_s must be .* at most 4000000"),
    (lambda: redeze.Env(lap_timeout_s=4_000_001), "lap_timeout_s must be .* at most 4000000"),
    (lambda: redeze.VectorEnv(2, lap_timeout_s=1e12), "lap_timeout_s must be .* at most 4000000"),
    (lambda: redeze.RaceEnv(lap_timeout_s=1e12), "lap_timeout_s must be .* at most 4000000"),
    (lambda: redeze.RaceEnv(laps=0, seconds=1e12), "seconds must be .* at most 4000000"),
    (lambda: redeze.Session().run(seconds=1e12), "seconds must be 0 .* up to 4000000"),
    (lambda: redeze.Session().run(laps=1, lap_timeout_s=float("inf")), "lap_timeout_s must be 0 .* up to 4000000"),
    (lambda: redeze.Session().run(seconds=float("nan")), "seconds must be 0"),
    (lambda: redeze.Session().run(laps=1, seconds=-1.0), "seconds must be 0"),
])
def test_a_time_limit_past_the_longest_run_is_a_value_error(make, says):
    with pytest.raises(ValueError, match=says):
        make()


def test_the_longest_limit_is_taken():
    env = redeze.Env(lap_timeout_s=4_000_000)
    assert env.options.lap_timeout_s == 4_000_000
    env.close()
    assert redeze.Session().run(laps=1, seconds=4_000_000.0, lap_timeout_s=4_000_000.0) == "laps"
