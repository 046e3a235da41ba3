"""scripts/sweep and redeze.sweep: the table of parameters, runs of a plug-in
and of a Python controller in local processes and on a two-worker Dask
cluster on 127.0.0.1, and runs that fail without stopping the sweep."""

import csv
import os
import subprocess
import textwrap

import pytest

from redeze import sweep

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SWEEP = os.path.join(REPO, "scripts", "sweep")
EXAMPLES = os.path.join(REPO, "examples", "python")


def run_sweep(*args, cwd):
    return subprocess.run(["/usr/bin/python3", "-B", SWEEP, "--no-progress", *args], cwd=cwd,
                          capture_output=True, text=True, timeout=300)


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


@pytest.mark.parametrize("text, expected", [
    ("gain=0.001:0.004:4", ("gain", ("range", 0.001, 0.004, 4))),
    ("cruise=6000,6500,7000", ("cruise", ("values", [6000, 6500, 7000]))),
    ("mode=fast", ("mode", ("values", ["fast"]))),
    ("g=1e-3", ("g", ("values", [0.001]))),
])
def test_parameter_values(text, expected):
    assert sweep.parse_param(text) == expected


@pytest.mark.parametrize("text, message", [
    ("gain", "not NAME=VALUES"),
    ("=1", "not NAME=VALUES"),
    ("gain=", "not NAME=VALUES"),
    ("ga in=1", "letters, digits and '_' only"),
    ("gain=1:2", "LOW:HIGH:COUNT"),
    ("gain=2:1:3", "LOW <= HIGH"),
    ("gain=1:2:x", "whole COUNT"),
    ("gain=1,,2", "empty value"),
    ("gain=nan", "not a finite number"),
])
def test_bad_parameter_values(text, message):
    with pytest.raises(ValueError, match=message):
        sweep.parse_param(text)


def test_grid_and_samples():
    params = [sweep.parse_param("a=0:1:3"), sweep.parse_param("b=x,y")]
    assert sweep.grid(params) == [{"a": 0.0, "b": "x"}, {"a": 0.0, "b": "y"}, {"a": 0.5, "b": "x"},
                                  {"a": 0.5, "b": "y"}, {"a": 1.0, "b": "x"}, {"a": 1.0, "b": "y"}]
    drawn = sweep.samples(params, 50, seed=3)
    assert drawn == sweep.samples(params, 50, seed=3) and len(drawn) == 50
    assert all(0.0 <= row["a"] <= 1.0 and row["b"] in ("x", "y") for row in drawn)
    assert sweep.parameter_text({"steering_gain": 0.0021, "top_speed": 7000}) == "steering_gain=0.0021,top_speed=7000"


def test_a_plugin_grid_in_local_processes(example_plugin, tmp_path):
    # One value the plug-in refuses: its rows record the refusal, the others run.
    result = run_sweep("--autopilot", example_plugin, "--param", "steering_gain=0.0022,0.0026",
                       "--param", "top_speed=0,7000", "--seeds", "1,2", "--laps", "1", "--jobs", "2",
                       "-o", "out.csv", cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    rows = read_csv(tmp_path / "out.csv")
    assert list(rows[0]) == ["steering_gain", "top_speed"] + sweep.RESULT_COLUMNS
    assert [(r["steering_gain"], r["top_speed"], r["seed"]) for r in rows] == [
        (g, s, seed) for g in ("0.0022", "0.0026") for s in ("0", "7000") for seed in ("1", "2")]
    for row in rows:
        if row["top_speed"] == "0":
            assert row["end"] == "error" and "refused the parameters 'steering_gain=" in row["error"]
        else:
            assert row["end"] == "laps" and row["error"] == "" and row["valid_laps"] == "1"
            assert float(row["best_valid_lap_s"]) == float(row["mean_valid_lap_s"]) > 3.0
    assert "4 with an error" in result.stdout
    best = result.stdout.splitlines()[2]  # the table's first row after its header
    assert "7000" in best and "laps" in best

    # The plug-in's own defaults, given as parameters, drive its plain run.
    import redeze
    plain = redeze.Session(autopilot=example_plugin)
    plain.run(laps=1)
    same = [r for r in rows if r["steering_gain"] == "0.0022" and r["top_speed"] == "7000" and r["seed"] == "1"]
    assert float(same[0]["best_valid_lap_s"]) == round(plain.laps[0]["time_s"], 3)


def test_a_plugin_that_does_not_load_is_its_rows_error(tmp_path):
    not_a_library = tmp_path / "text.so"
    not_a_library.write_text("not a library")
    driver = {"kind": "plugin", "path": str(not_a_library)}
    rows = list(sweep.run_local(sweep.make_jobs([{"a": 1}], driver, ["default"], [1, 2], laps=1), workers=2))
    assert len(rows) == 2
    assert all(r["end"] == "error" and "cannot load the autopilot library" in r["error"] for r in rows)
    missing = sweep.run_job(sweep.make_jobs([{}], {"kind": "plugin", "path": "/no/such.so"}, ["default"], [1])[0])
    assert missing["end"] == "error" and "/no/such.so" in missing["error"]


CONTROLLER = textwrap.dedent("""
    import os
    import signal

    class Steady:
        def __init__(self, throttle, fail="no"):
            if fail == "raise":
                raise ValueError("refused on purpose")
            if fail == "crash":
                os.kill(os.getpid(), signal.SIGKILL)  # the worker process dies as in a crash
            self.throttle = throttle
            self.resets = 0

        def reset(self):
            self.resets += 1

        def __call__(self, obs):
            return (0.0, self.throttle)
""")


def test_python_controllers_that_raise_or_crash_leave_the_other_rows(tmp_path):
    path = tmp_path / "steady.py"
    path.write_text(CONTROLLER)
    driver = {"kind": "python", "file": str(path), "name": "Steady"}
    param_sets = [{"throttle": 0.0, "fail": "no"}, {"throttle": 0.0, "fail": "raise"},
                  {"throttle": 0.0, "fail": "crash"}, {"throttle": 1.0, "fail": "no"}]
    jobs = sweep.make_jobs(param_sets, driver, ["default"], [1], laps=1, seconds=2.0, stop_on_contact=True)
    rows = sorted(sweep.run_local(jobs, workers=2), key=lambda r: r["index"])
    assert [r["index"] for r in rows] == [0, 1, 2, 3]
    assert rows[0]["end"] == "time" and rows[0]["simulated_s"] == 2.0 and rows[0]["error"] == ""
    assert rows[1]["end"] == "error" and rows[1]["error"] == "refused on purpose"
    assert rows[2]["end"] == "error" and "process died" in rows[2]["error"]
    assert rows[3]["end"] == "contact" and rows[3]["contacts"] == 1  # straight ahead into the first turn's wall


def test_the_wall_follower_tunes_through_the_sweep(tmp_path):
    result = run_sweep("--controller", os.path.join(EXAMPLES, "wall_follower.py") + ":WallFollower",
                       "--param", "kp=0.0021", "--param", "kd=0.00008,0.0001", "--laps", "1", "-o", "wf.csv",
                       cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    rows = read_csv(tmp_path / "wf.csv")
    assert [r["kd"] for r in rows] == ["8e-05", "0.0001"]
    assert all(r["valid_laps"] == "1" and r["error"] == "" for r in rows)


def test_variations_are_another_column_and_none_is_the_model_car(tmp_path):
    (tmp_path / "slow.json").write_text('{"drive_gain_mm_s2": 6000}')
    result = run_sweep("--seeds", "3", "--laps", "1", "--vary", "none,race-day,slow.json", "-o", "v.csv",
                       cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    rows = read_csv(tmp_path / "v.csv")
    assert list(rows[0])[:3] == ["track", "vary", "seed"]
    assert [r["vary"] for r in rows] == ["none", "race-day", str(tmp_path / "slow.json")]
    plain = run_sweep("--seeds", "3", "--laps", "1", "-o", "plain.csv", cwd=tmp_path)
    assert plain.returncode == 0, plain.stderr
    model = read_csv(tmp_path / "plain.csv")[0]
    assert "vary" not in model
    assert {k: v for k, v in rows[0].items() if k != "vary"} == model
    assert float(rows[2]["best_valid_lap_s"]) > float(model["best_valid_lap_s"])  # a weaker motor


@pytest.mark.parametrize("args, message", [
    (["--vary", "dusty"], "--vary: no preset 'dusty' (presets: none, mild, race-day, harsh"),
    (["--vary", "missing.json"], "--vary: no vary file 'missing.json'"),
    (["--vary", "none,bad.json"], "drive_gain_mm_s2: the range's low end is above its high end"),
    (["--track", "moon"], "no track 'moon' (tracks: default, fast, narrows, technical)"),
    (["--param", "a=1"], "the basic autopilot takes no parameters"),
    (["--autopilot", "x.so", "--controller", "y.py:Z"], "not both"),
    (["--controller", "nofile.py:Z"], "no file 'nofile.py'"),
    (["--controller", "nocolon"], "is not FILE.py:NAME"),
    (["--autopilot", "x.so", "--param", "a=1:2"], "LOW:HIGH:COUNT"),
    (["--autopilot", "x.so", "--param", "a=1", "--param", "a=2"], "given twice"),
    (["--seeds", "1,x"], "--seeds '1,x'"),
    (["--laps", "0"], "must be at least 1"),
    (["--frame-ms", "0"], "invalid choice"),
])
def test_bad_arguments_exit_64_with_one_line(tmp_path, args, message):
    (tmp_path / "bad.json").write_text('{"drive_gain_mm_s2": [9000, 8000]}')
    result = run_sweep(*args, cwd=tmp_path)
    assert result.returncode == 64, result.stderr
    assert message in result.stderr
    assert not (tmp_path / "sweep.csv").exists()


@pytest.mark.parametrize("args, message", [
    (["--autopilot", "typo.so"], "--autopilot 'typo.so': cannot load the autopilot library"),
    (["--autopilot", "text.so", "--param", "a=1"], "cannot load the autopilot library"),
    (["--autopilot", "no_factory"], "does not export redeze_create_autopilot()"),
    (["--autopilot", "no_factory", "--param", "speed=1,2"], "does not export redeze_create_autopilot_with()"),
    (["--controller", "steady.py:Missing"], "--controller 'steady.py:Missing': the controller file"),
    (["--controller", "raises.py:Steady"], "--controller 'raises.py:Steady': broken on import"),
])
def test_a_driver_that_cannot_drive_exits_64_before_the_first_row(tmp_path, build, args, message):
    (tmp_path / "text.so").write_text("not a library")
    (tmp_path / "steady.py").write_text("class Steady:\n    pass\n")
    (tmp_path / "raises.py").write_text("raise ImportError('broken on import')\n")
    plugin = os.path.join(build, "tests", "plugins", "libfaulty_plugin_no_factory.so")
    result = run_sweep(*[plugin if a == "no_factory" else a for a in args], "--laps", "1", cwd=tmp_path)
    assert result.returncode == 64, result.stderr
    assert len(result.stderr.splitlines()) == 1 and message in result.stderr, result.stderr
    assert " runs (" not in result.stderr and not (tmp_path / "sweep.csv").exists()


def test_drivers_are_tried_without_calling_their_factories(example_plugin, tmp_path):
    # A plug-in that refuses some parameters and a factory that raises are
    # still drivers: their runs say so, row by row.
    (tmp_path / "raising.py").write_text("def Raising(**kwargs):\n    raise ValueError('no')\n")
    entries = [("plugin", {"kind": "plugin", "path": example_plugin}, True),
               ("controller", {"kind": "python", "file": str(tmp_path / "raising.py"), "name": "Raising"}, True),
               ("basic", {"kind": "basic"}, False),
               ("missing", {"kind": "plugin", "path": str(tmp_path / "missing.so")}, False)]
    failed = sweep.driver_errors(entries)
    assert [name for name, _ in failed] == ["missing"]
    assert "cannot load the autopilot library" in failed[0][1]


@pytest.mark.parametrize("output", ["no/such/folder/s.csv", "a_folder"])
def test_an_output_that_cannot_be_written_exits_1_before_any_run(tmp_path, output):
    (tmp_path / "a_folder").mkdir()
    result = run_sweep("--laps", "1", "--seeds", "1", "-o", output, cwd=tmp_path)
    assert result.returncode == 1, result.stderr
    assert f"cannot write '{output}'" in result.stderr
    assert " runs (" not in result.stderr  # refused before the runs were announced


@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")
def test_a_two_worker_dask_cluster_on_the_loopback_gives_the_local_results(example_plugin, tmp_path):
    distributed = pytest.importorskip("distributed")
    args = ["--autopilot", example_plugin, "--param", "steering_gain=0.0018:0.0026:3", "--seeds", "1,2",
            "--laps", "1"]
    local = run_sweep(*args, "-o", "local.csv", cwd=tmp_path)
    assert local.returncode == 0, local.stderr
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None) as cluster:
        assert cluster.scheduler_address.startswith("tcp://127.0.0.1:")
        remote = run_sweep(*args, "--scheduler", cluster.scheduler_address, "-o", "dask.csv", cwd=tmp_path)
    assert remote.returncode == 0, remote.stderr
    assert f"on {cluster.scheduler_address}" in remote.stderr
    assert (tmp_path / "dask.csv").read_text() == (tmp_path / "local.csv").read_text()
    assert len(read_csv(tmp_path / "dask.csv")) == 6


def test_parameter_sets_rank_over_all_their_runs():
    def row(index, a, valid, mean, error=""):
        return {"index": index, "params": {"a": a}, "valid_laps": valid, "laps": 2, "error": error,
                "mean_valid_lap_s": mean}
    rows = [row(0, 1, 2, 4.0), row(1, 1, 2, 4.4),    # a=1: every run valid, mean 4.2
            row(2, 2, 2, 4.1), row(3, 2, 1, 4.1),    # a=2: a lap lost
            row(4, 3, 2, 3.9), row(5, 3, 0, None, "refused")]
    ranked = sweep.rank_sets(rows)
    assert [(s[0]["a"], s[2], s[4], s[5]) for s in ranked] == [(1, 4, 4.2, 0), (2, 3, 4.1, 0), (3, 2, None, 1)]
    assert "4.200" in sweep.format_sets(["a"], ranked).splitlines()[1]
