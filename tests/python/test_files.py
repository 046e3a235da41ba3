"""The rule for a run's files in Python (python/redeze/files.py, the programs'
own rule through the module): two of an environment's files that are one
file, and outputs or inputs that are not files, are refused with ValueError
before anything is written, and every file that was there stays as it was.
Each case ran before (and lost half a file, mixed two formats, replaced a
device or waited for ever)."""

import os
import stat
import subprocess
import sys
import textwrap

import pytest
import redeze
from redeze import files


@pytest.fixture
def folder(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "kept.csv").write_bytes(b"an earlier run's telemetry")
    os.mkfifo(tmp_path / "fifo")
    return tmp_path


def contents(folder):
    return {p.name: (p.read_bytes() if p.is_file() else "(not a file)") for p in folder.iterdir()}


ENVIRONMENTS = [
    (lambda: redeze.VectorEnv(2, telemetry=["same.csv"] * 2, num_threads=1),
     "telemetry[0] and telemetry[1] both name 'same.csv': each needs a file of its own"),
    (lambda: redeze.VectorEnv(2, telemetry=["kept.csv", None], trace=[None, "./kept.csv"], num_threads=1),
     "telemetry[0] 'kept.csv' and trace[1] './kept.csv' are the same file: each needs a file of its own"),
    (lambda: redeze.Env(telemetry="kept.csv", trace="kept.csv"),
     "telemetry and trace both name 'kept.csv': each needs a file of its own"),
    (lambda: redeze.RaceEnv(cars=2, telemetry="t.csv", trace="t.car2.csv"),
     "car 1's trace and car 2's telemetry both name 't.car2.csv': each needs a file of its own"),
    (lambda: redeze.Env(trace="fifo"), "trace 'fifo' is a FIFO, not a file: writing to it would wait for a reader"),
]


@pytest.mark.parametrize("make, message", ENVIRONMENTS)
def test_an_environments_files_that_are_one_file_are_refused(folder, make, message):
    before = contents(folder)
    with pytest.raises(ValueError) as error:
        make()
    assert str(error.value) == message
    assert contents(folder) == before


def test_a_replay_is_never_saved_over_a_device_or_into_a_fifo(folder):
    with redeze.Env(record=True) as env:
        env.reset()
        env.step([0.0, 0.0])
        for path, message in [("/dev/null", "path '/dev/null' is a character device, not a file"),
                              ("fifo", "path 'fifo' is a FIFO, not a file")]:
            with pytest.raises(ValueError, match=message):
                env.save_replay(path)
        env.save_replay("kept.replay")
    assert stat.S_ISCHR(os.stat("/dev/null").st_mode), "/dev/null is still a device"
    assert (folder / "kept.replay").read_bytes().startswith(b"redeze-replay 1\n")
    assert [p.name for p in folder.iterdir() if ".tmp-" in p.name] == []


def test_a_vary_file_that_is_a_fifo_is_refused_without_waiting(folder):
    # In a process of its own, so that a read that waits ends with the test.
    script = textwrap.dedent("""
        import pathlib, redeze
        try:
            redeze.Env(vary=pathlib.Path("fifo"))
        except ValueError as error:
            print(error)
    """)
    result = subprocess.run([sys.executable, "-c", script], cwd=folder, capture_output=True, text=True, timeout=60)
    assert result.stdout == "vary: vary file 'fifo': cannot be read: it is a FIFO, not a file\n", result.stderr


def test_the_rule_in_python_is_the_programs():
    rows = [
        ([("--trace", "a.csv", "output"), ("-o", "sub/../a.csv", "whole_output")],
         "--trace 'a.csv' and -o 'sub/../a.csv' are the same file: each needs a file of its own"),
        ([("trace", "/dev/null", "output"), ("telemetry", "/dev/null", "output")], None),
        ([("a run", "in.csv", "input"), ("another run", "in.csv", "input"), ("--output", None, "output")], None),
        ([("-o", "/dev/null", "whole_output")], "-o '/dev/null' is a character device, not a file"),
    ]
    for given, message in rows:
        if message is None:
            files.check(given)
            continue
        with pytest.raises(ValueError) as error:
            files.check(given)
        assert str(error.value).startswith(message)
    with pytest.raises(ValueError, match="a file's use is 'input', 'output' or 'whole_output'"):
        files.check([("x", "x", "read")])


def test_files_written_whole_are_written_both_or_neither(tmp_path):
    (tmp_path / "a.out").write_bytes(b"old a")
    (tmp_path / "b.out").mkdir()
    with pytest.raises(OSError, match="cannot write the report '.*b.out': it is a folder"):
        files.write_whole([("a", tmp_path / "a.out", b"new a"), ("b", tmp_path / "b.out", b"new b")], "report")
    assert (tmp_path / "a.out").read_bytes() == b"old a"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["a.out", "b.out"]
    files.write_whole([("a", tmp_path / "a.out", b"new a"), ("c", tmp_path / "c.out", b"new c")], "report")
    assert (tmp_path / "a.out").read_bytes() == b"new a" and (tmp_path / "c.out").read_bytes() == b"new c"
