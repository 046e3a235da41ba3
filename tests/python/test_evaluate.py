"""scripts/evaluate and redeze.evaluate: the scores, the ranking and its
stability, the entrants' texts, the CSV's bytes across runs, worker counts
and a Dask cluster, failing autopilots recorded, and the HTML report's
content (its rendering is checked in Chromium by tests/e2e)."""

import csv
import os
import re
import subprocess

import pytest

from redeze import evaluate

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EVALUATE = os.path.join(REPO, "scripts", "evaluate")
FOLLOWER = os.path.join(REPO, "examples", "python", "wall_follower.py")


def run_evaluate(*args, cwd):
    return subprocess.run(["/usr/bin/python3", "-B", EVALUATE, "--no-progress", *args], cwd=cwd,
                          capture_output=True, text=True, timeout=300)


def row(laps=(), contacts=0, error="", entrant="a", track="default", vary="none", seed=1):
    valid = [t for t, ok in laps if ok]
    return {"index": 0, "entrant": entrant, "track": track, "vary": vary, "seed": seed, "lap_times": list(laps),
            "laps": len(laps), "valid_laps": len(valid), "contacts": contacts, "error": error,
            "best_valid_lap_s": min(valid) if valid else None}


@pytest.mark.parametrize("laps, contacts, error, expected", [
    ([(4.5, True), (4.4, True), (4.6, True)], 0, "", 4.4),                # the best valid lap
    ([(4.5, True), (4.0, False), (4.6, True)], 1, "", 4.5 + 1 + 2),        # a contact made a lap invalid
    ([(4.5, True)], 0, "", 4.5 + 2 * 30),                                  # two laps not completed
    ([(4.5, False), (4.5, False), (4.5, False)], 3, "", 30 + 3 + 3 * 2),   # no valid lap: the penalty time
    ([], 2, "", 30 + 2 + 3 * 30),                                          # stuck from the start
    ([], 0, "the plug-in threw", 4 * 30),                                  # a failed trial
])
def test_a_trials_score(laps, contacts, error, expected):
    assert evaluate.trial_score(row(laps, contacts, error), 3, evaluate.Scoring()) == pytest.approx(expected)


def test_the_ranking_takes_medians_per_track_and_variation_and_sums_them():
    rows = [row([(4.0, True)] * 3, entrant="a", seed=s) for s in (1, 2)] + [
        row([(5.0, True)] * 3, entrant="a", track="fast", seed=1),
        row([(7.0, True)] * 3, entrant="a", track="fast", seed=2),
        row([(6.0, True)] * 3, entrant="b", seed=1), row([], error="x", entrant="b", seed=2),
        row([(4.0, True)] * 3, entrant="b", track="fast", seed=1),
        row([(4.0, True)] * 3, entrant="b", track="fast", seed=2)]
    table = evaluate.standings(rows, 3, evaluate.Scoring())
    assert [e["label"] for e in table] == ["a", "b"]
    assert table[0]["cells"] == {("default", "none"): 4.0, ("fast", "none"): 6.0} and table[0]["total"] == 10.0
    assert table[1]["cells"][("default", "none")] == pytest.approx((6.0 + 120.0) / 2)
    assert table[1]["errors"] == 1 and table[1]["valid_laps"] == 9 and table[1]["laps"] == 12
    # Over one seed only.
    assert evaluate.standings(rows, 3, evaluate.Scoring(), {1})[1]["total"] == 10.0


@pytest.mark.parametrize("second, tau", [
    (["a", "b", "c", "d", "e"], 1.0),
    (["e", "d", "c", "b", "a"], -1.0),
    (["b", "a", "c", "d", "e"], 0.8),
    (["a", "c", "b", "e", "d"], 0.6),
])
def test_kendalls_tau(second, tau):
    assert evaluate.kendall_tau(["a", "b", "c", "d", "e"], second) == pytest.approx(tau)


def test_entrant_texts(example_plugin):
    assert evaluate.parse_entrant("basic") == {"label": "basic", "driver": {"kind": "basic"}, "params": {}}
    e = evaluate.parse_entrant(f"{example_plugin}@top_speed=6500,corner_speed=2600")
    assert e["label"] == "redeze_example_autopilot@top_speed=6500,corner_speed=2600"
    assert e["driver"] == {"kind": "plugin", "path": example_plugin}
    assert e["params"] == {"top_speed": 6500, "corner_speed": 2600}
    e = evaluate.parse_entrant(f"mine={FOLLOWER}:WallFollower@kp=0.002")
    assert e["label"] == "mine" and e["driver"]["name"] == "WallFollower" and e["params"] == {"kp": 0.002}
    for text, message in [("", "is not"), ("basic@a=1", "takes no parameters"), ("nowhere.so", "no plug-in"),
                          ("x.py", "is not basic"), ("missing.py:X", "no controller file"),
                          (f"{FOLLOWER}:WallFollower@kp", "NAME=VALUE"),
                          (f"{FOLLOWER}:WallFollower@kp=nan", "not a finite number")]:
        with pytest.raises(ValueError, match=message):
            evaluate.parse_entrant(text)


def small(*extra):
    return ["--autopilot", "basic", "--autopilot", f"broken={FOLLOWER}:WallFollower@bogus=1",
            "--autopilot", f"{FOLLOWER}:WallFollower", "--track", "default", "--seeds", "1,2",
            "--vary", "none,mild", "--laps", "1", *extra]


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def test_the_same_evaluation_writes_the_same_csv_bytes_and_records_failures(tmp_path):
    first = run_evaluate(*small("--jobs", "2", "-o", "a.csv", "--report", "a.html"), cwd=tmp_path)
    assert first.returncode == 0, first.stderr
    second = run_evaluate(*small("--jobs", "1", "-o", "b.csv", "--no-report"), cwd=tmp_path)
    assert second.returncode == 0, second.stderr
    assert (tmp_path / "a.csv").read_bytes() == (tmp_path / "b.csv").read_bytes()
    assert not (tmp_path / "evaluation.html").exists()

    rows = read_csv(tmp_path / "a.csv")
    assert list(rows[0]) == evaluate.CSV_COLUMNS and len(rows) == 12
    assert [(r["autopilot"], r["vary"], r["seed"]) for r in rows[:4]] == [
        ("basic", "none", "1"), ("basic", "none", "2"), ("basic", "mild", "1"), ("basic", "mild", "2")]
    broken = [r for r in rows if r["autopilot"] == "broken"]
    assert all(r["end"] == "error" and "unknown gain(s) ['bogus']" in r["error"] for r in broken)
    assert all(r["score_s"] == "60.000" for r in broken)  # as a trial without any lap: 2 x 30 s
    good = [r for r in rows if r["autopilot"] == "basic"]
    assert all(r["valid_laps"] == "1" and r["error"] == "" for r in good)
    assert good[0]["variation"].startswith("drive_gain_mm_s2=8000 ") and good[2]["variation"] != good[0]["variation"]

    assert "Kendall's tau between the rankings of seeds 1-1 and 2-2:" in first.stdout
    assert re.search(r"^evaluation: 12 runs in \d+\.\d s on 2 local processes, 4 failed trials", first.stdout, re.M)
    ranking = [line.split()[1] for line in first.stdout.splitlines()[1:4]]
    assert ranking == ["WallFollower", "basic", "broken"]

    page = (tmp_path / "a.html").read_text()
    assert "http://" not in page and "https://" not in page and "<script" not in page
    assert page.count('<img alt="') == 2 + 1 + 1  # lap times per variation, valid laps, one track map
    assert page.count("data:image/png;base64,") == 4
    assert "unknown gain(s) [&#x27;bogus&#x27;]" in page and "Failed trials (4)" in page


@pytest.mark.parametrize("args, message", [
    (["--autopilot", "nowhere.so"], "no plug-in library 'nowhere.so'"),
    (["--autopilot", "basic", "--autopilot", "basic"], "the same label"),
    (["--trials", "3", "--seeds", "1,2"], "--trials or --seeds"),
    (["--seeds", "1,1"], "distinct whole numbers"),
    (["--track", "moon"], "no track 'moon'"),
    (["--vary", "dusty"], "no preset 'dusty'"),
    (["--laps", "0"], "must be > 0"),
    (["--contact-penalty", "-1"], ">= 0"),
    (["--car-contact", "ghost"], "--car-contact needs the race's opponents"),
    (["-o", "e.html", "--report", "./e.html"], "-o 'e.html' and --report './e.html' are the same file"),
    (["--report", "/dev/null"], "--report '/dev/null' is a character device, not a file"),
])
def test_bad_arguments_exit_64_before_any_run(tmp_path, args, message):
    result = run_evaluate(*args, cwd=tmp_path)
    assert result.returncode == 64, result.stderr
    assert message in result.stderr
    assert not (tmp_path / "evaluation.csv").exists()


@pytest.mark.parametrize("args, message", [
    (["--autopilot", "text.so"], "--autopilot 'text': cannot load the autopilot library"),
    (["--autopilot", "no_factory"], "does not export redeze_create_autopilot()"),
    (["--autopilot", "no_factory@speed=1"], "does not export redeze_create_autopilot_with()"),
    (["--autopilot", "steady.py:Missing"], "has no callable 'Missing'"),
    (["--autopilot", "basic", "--opponent", "text.so"], "--opponent '"),
    (["--autopilot", "basic", "--opponent", "no_factory:speed=1"], "does not export redeze_create_autopilot_with()"),
])
def test_an_autopilot_or_opponent_that_cannot_drive_exits_64_before_any_run(tmp_path, build, args, message):
    (tmp_path / "text.so").write_text("not a library")
    (tmp_path / "steady.py").write_text("class Steady:\n    pass\n")
    plugin = os.path.join(build, "tests", "plugins", "libfaulty_plugin_no_factory.so")
    args = [a.replace("no_factory", plugin) if a.startswith("no_factory") else a for a in args]
    result = run_evaluate("--track", "default", "--seeds", "1", "--laps", "1", "--vary", "none", *args, cwd=tmp_path)
    assert result.returncode == 64, result.stderr
    assert len(result.stderr.splitlines()) == 1 and message in result.stderr, result.stderr
    assert " runs (" not in result.stderr and not (tmp_path / "evaluation.csv").exists()


@pytest.mark.parametrize("args, path", [
    (["-o", "no/such/folder/e.csv"], "no/such/folder/e.csv"),
    (["-o", "a_folder"], "a_folder"),
    (["--report", "no/such/folder/r.html"], "no/such/folder/r.html"),
])
def test_an_output_that_cannot_be_written_exits_1_before_any_run(tmp_path, args, path):
    (tmp_path / "a_folder").mkdir()
    result = run_evaluate("--autopilot", "basic", "--track", "default", "--seeds", "1", "--laps", "1",
                          "--vary", "none", *args, cwd=tmp_path)
    assert result.returncode == 1 and f"cannot write '{path}'" in result.stderr
    assert " runs (" not in result.stderr  # refused before the runs were announced


@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")
def test_a_dask_cluster_gives_the_local_csv(tmp_path):
    distributed = pytest.importorskip("distributed")
    args = ["--autopilot", "basic", "--autopilot", f"{FOLLOWER}:WallFollower", "--track", "default",
            "--seeds", "1,2", "--vary", "race-day", "--laps", "1", "--no-report"]
    local = run_evaluate(*args, "-o", "local.csv", cwd=tmp_path)
    assert local.returncode == 0, local.stderr
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None) as cluster:
        remote = run_evaluate(*args, "--scheduler", cluster.scheduler_address, "-o", "dask.csv", cwd=tmp_path)
    assert remote.returncode == 0, remote.stderr
    assert (tmp_path / "dask.csv").read_bytes() == (tmp_path / "local.csv").read_bytes()


def test_trials_among_ghost_opponents_are_the_entrants_own_runs(tmp_path, example_plugin):
    # A ghost race's car 1 neither sees nor touches the others, and keeps the
    # trial's seed: its laps are those of the trial alone, race or not.
    common = ["--autopilot", "basic", "--autopilot", f"{FOLLOWER}:WallFollower", "--track", "narrows",
              "--seeds", "3", "--vary", "race-day", "--laps", "2", "--no-report"]
    alone = run_evaluate(*common, "-o", "alone.csv", cwd=tmp_path)
    raced = run_evaluate(*common, "--opponent", "basic", "--opponent", f"{example_plugin}:top_speed=6500",
                         "--car-contact", "ghost", "-o", "raced.csv", cwd=tmp_path)
    assert alone.returncode == 0 and raced.returncode == 0, alone.stderr + raced.stderr
    columns = ["autopilot", "laps", "valid_laps", "lap_times_s", "contacts", "end", "score_s", "variation"]
    assert [[r[c] for c in columns] for r in read_csv(tmp_path / "raced.csv")] == \
        [[r[c] for c in columns] for r in read_csv(tmp_path / "alone.csv")]
    solid = run_evaluate(*common, "--opponent", "basic", "-o", "solid.csv", cwd=tmp_path)
    assert solid.returncode == 0, solid.stderr
    assert all(r["error"] == "" and r["laps"] == "2" for r in read_csv(tmp_path / "solid.csv"))
    bad = run_evaluate(*common, "--opponent", "nowhere.so", cwd=tmp_path)
    assert bad.returncode == 64 and "no file 'nowhere.so'" in bad.stderr
