"""redeze.usable_cpus: every thread and worker count defaults to the CPUs the
process may use (its affinity, as taskset sets it), not to the machine's."""

import os
import subprocess
import sys

import pytest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Each child pins itself to one CPU, then reports the count its default chose.
ONE_CPU = "import os; os.sched_setaffinity(0, {min(os.sched_getaffinity(0))}); "


def pinned(code, *args, cwd=None):
    return subprocess.run([sys.executable, "-B", "-c", ONE_CPU + code, *args], capture_output=True, text=True,
                          timeout=300, cwd=cwd)


@pytest.mark.parametrize("what, code, expected", [
    ("usable_cpus", "import redeze; print(redeze.usable_cpus())", "1"),
    ("VectorEnv's num_threads", "import redeze; print(redeze.VectorEnv(4).num_threads)", "1"),
    ("scripts/sweep's workers",
     "import runpy, sys; sys.argv = ['sweep'] + sys.argv[1:]; "
     f"runpy.run_path({os.path.join(REPO, 'scripts', 'sweep')!r}, run_name='__main__')",
     "on 1 local processes"),
    ("scripts/evaluate's workers",
     "import runpy, sys; sys.argv = ['evaluate'] + sys.argv[1:]; "
     f"runpy.run_path({os.path.join(REPO, 'scripts', 'evaluate')!r}, run_name='__main__')",
     "on 1 local processes"),
])
def test_a_process_pinned_to_one_cpu_gets_one_thread_or_worker(what, code, expected, tmp_path):
    if len(os.sched_getaffinity(0)) < 2:
        pytest.skip("this process may use one CPU only: pinning it to one changes nothing")
    args = []
    if "scripts" in what:
        args = ["--laps", "1", "--no-progress", "-o", "out.csv"]
        if "evaluate" in what:
            args += ["--autopilot", "basic", "--track", "default", "--vary", "none", "--trials", "1", "--no-report"]
    result = pinned(code, *args, cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    assert expected in (result.stdout + result.stderr), (what, result.stdout, result.stderr)


def test_without_an_affinity_mask_the_machine_counts(monkeypatch):
    import redeze
    from redeze import cpus

    monkeypatch.delattr(cpus.os, "sched_getaffinity")
    assert redeze.usable_cpus() == (os.cpu_count() or 1)
