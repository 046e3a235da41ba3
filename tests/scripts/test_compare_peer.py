"""bench/compare-peer with stand-ins for both programs (small scripts that
print what the real ones print), so that the rounds, the figures and every
kind of bad input (one line on stderr, exit code 2; 1 when a run fails) are
checked in a second, whatever this machine has installed."""

import os
import re
import stat
import subprocess
import sys

import pytest

sys.dont_write_bytecode = True

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(REPO, "bench", "compare-peer")
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


def executable(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
    return str(path)


# Prints a runner's summary for --laps N: 4.5 simulated seconds a lap.
FAKE_REDEZE = """#!/bin/sh
laps=$2
echo "laps: $laps"
echo "simulated time: $((laps * 45 / 10)).000 s"
echo "wall time: 0.001 s"
echo "speed-up: 1234.5x real time"
"""

FAKE_TORCS = """#!/bin/sh
test "$1" = "-r" && test -f "$2" || exit 3
for lap in 1 2 3; do echo "Sim Time:   $((lap * 40)).00 [s], Leader Laps: $lap"; done
"""


@pytest.fixture
def build(tmp_path):
    folder = tmp_path / "build"
    folder.mkdir()
    executable(folder / "redeze-headless", FAKE_REDEZE)
    (folder / "sim.pk3").write_bytes(b"")
    return folder


def run(args, torcs=None):
    env = dict(os.environ)
    if torcs:
        env["REDEZE_TORCS"] = torcs
    return subprocess.run([PYTHON, "-B", SCRIPT] + args, capture_output=True, text=True, env=env, timeout=120)


def test_rounds_alternate_and_give_the_ratio(build, tmp_path):
    torcs = executable(tmp_path / "torcs", FAKE_TORCS)
    result = run(["--build", str(build), "--rounds", "3", "--laps", "10"], torcs)
    assert result.returncode == 0, result.stderr
    assert len(re.findall(r"^round \d: REDeze", result.stdout, re.M)) == 3
    assert "45.0 s in" in result.stdout and "120.0 s in" in result.stdout
    assert re.search(r"^REDeze, loop only \(its own figure\) +median +1234\.5x", result.stdout, re.M)
    assert re.search(r"^ratio REDeze / TORCS, whole process, medians: [0-9.]+$", result.stdout, re.M)
    assert "load average" in result.stdout


def test_parallel_mode_reports_the_throughput_over_one(build):
    result = run(["--build", str(build), "--parallel", "--rounds", "1", "--laps", "2"])
    assert result.returncode == 0, result.stderr
    assert re.search(r"^throughput of 2 runners over 1, medians: [0-9.]+", result.stdout, re.M)


@pytest.mark.parametrize(
    "case, expected",
    [
        ("no build", "no redeze-headless in"),
        ("no archive", "no sim.pk3 in"),
        ("no torcs", "TORCS is not installed"),
        ("zero rounds", "--rounds, --laps and --runners must be at least 1"),
    ],
)
def test_bad_input_gives_one_line_and_exit_2(build, tmp_path, case, expected):
    args = ["--build", str(build)]
    torcs = executable(tmp_path / "torcs", FAKE_TORCS)
    if case == "no build":
        args = ["--build", str(tmp_path / "nowhere")]
    elif case == "no archive":
        (build / "sim.pk3").unlink()
    elif case == "no torcs":
        torcs = str(tmp_path / "no-torcs")
    elif case == "zero rounds":
        args += ["--rounds", "0"]
    result = run(args, torcs)
    assert result.returncode == 2
    assert result.stdout == ""
    lines = result.stderr.strip().splitlines()
    assert len(lines) == 1 and lines[0].startswith("compare-peer: ") and expected in lines[0]


def test_a_failing_run_stops_with_exit_1(build, tmp_path):
    torcs = executable(tmp_path / "torcs", "#!/bin/sh\necho 'cannot open display'\nexit 4\n")
    result = run(["--build", str(build), "--rounds", "1"], torcs)
    assert result.returncode == 1
    assert "exited with 4: cannot open display" in result.stderr
