"""bench/heap-per-car with stand-ins for heaptrack and heaptrack_print (small
scripts that write a record naming the run's cars and the flame graph lines
of such a record), so that the grouping, the difference per car and the bad
inputs are checked in a second, whether or not heaptrack is installed."""

import os
import stat
import subprocess
import sys

sys.dont_write_bytecode = True

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(REPO, "bench", "heap-per-car")
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable

# heaptrack -o OUT PYTHON SCRIPT CARS TRACK: the record holds the cars.
FAKE_HEAPTRACK = """#!/bin/sh
test "$1" = "-o" && test -f "$4" || exit 3
echo "$5" > "$2.zst"
"""

# heaptrack_print -f RECORD ... -F STACKS: what a process of that many cars
# holds. Per car: 10 kB under the car's build and the engine function it
# called (the allocator's frame an address that differs between runs), 2 kB
# under the pool passed on by the standard library, 0.25 kB outside this
# tree's code; once per process, the track's load (never per car).
FAKE_PRINT = """#!/usr/bin/python3
import sys
args = sys.argv[1:]
cars = int(open(args[args.index("-f") + 1]).read())
with open(args[args.index("-F") + 1], "w") as out:
    out.write("_start;main;Capp::build_robot() (Capp_robot.cpp);"
              "irr::scene::CGeometryCreator::createCylinderMesh(float, float) const;0x7f%04x %d\\n"
              % (cars, cars * 10240))
    out.write("_start;load_track (Ctrack_cache.cpp);0x7e%04x 500000\\n" % cars)
    out.write("_start;Cstep_pool::run_some(bool) (Cstep_pool.cpp);"
              "std::vector<>::_M_realloc_insert (vector.tcc);0x7d00 %d\\n" % (cars * 2048))
    out.write("_start;PyInit__redeze;0x7c%04x %d\\n" % (cars, cars * 256))
    out.write("not a line of the flame graph\\n")
"""


def executable(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def run(args, tools):
    # Only the stand-ins: the real heaptrack may be installed.
    env = dict(os.environ, PATH=str(tools))
    return subprocess.run([PYTHON, "-B", SCRIPT] + args, capture_output=True, text=True, env=env, timeout=60)


def test_each_group_per_car_and_nothing_of_what_every_process_holds_once(tmp_path):
    executable(tmp_path / "heaptrack", FAKE_HEAPTRACK)
    executable(tmp_path / "heaptrack_print", FAKE_PRINT)
    result = run(["--cars", "5", "--min-kb", "0.1"], tmp_path)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[0] == "heap held per car, VectorEnv(5) against VectorEnv(1) on 'default', kB:"
    assert [line.split(None, 1) for line in lines[1:]] == [
        ["10.0", "Capp::build_robot -> CGeometryCreator::createCylinderMesh"],
        ["2.0", "Cstep_pool::run_some"],
        ["0.2", "(outside this tree) PyInit__redeze"],
        ["12.2", "in all"],
    ]


def test_small_groups_are_left_out_of_the_list_but_not_the_total(tmp_path):
    executable(tmp_path / "heaptrack", FAKE_HEAPTRACK)
    executable(tmp_path / "heaptrack_print", FAKE_PRINT)
    result = run(["--cars", "3"], tmp_path)
    assert result.returncode == 0, result.stderr
    assert "PyInit" not in result.stdout
    assert result.stdout.splitlines()[-1].split() == ["12.2", "in", "all"]


def test_without_heaptrack_one_line_and_exit_1(tmp_path):
    result = run([], tmp_path)
    assert result.returncode == 1
    assert result.stderr.splitlines() == [
        "heap-per-car: heaptrack is not installed; run 'apt-get install -y heaptrack'"]


def test_a_failed_run_one_line_and_exit_1(tmp_path):
    executable(tmp_path / "heaptrack", "#!/bin/sh\necho 'ModuleNotFoundError: redeze' >&2\nexit 1\n")
    executable(tmp_path / "heaptrack_print", FAKE_PRINT)
    result = run([], tmp_path)
    assert result.returncode == 1
    assert result.stderr.splitlines() == [
        "heap-per-car: heaptrack over VectorEnv(200) failed (exit 1): ModuleNotFoundError: redeze"]


def test_fewer_than_two_cars_is_refused(tmp_path):
    result = run(["--cars", "1"], tmp_path)
    assert result.returncode == 2
    assert "--cars must be at least 2" in result.stderr.splitlines()[-1]
