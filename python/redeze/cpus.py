"""How many CPUs this process may run on: the default of every worker and
thread count (VectorEnv's num_threads, the sweeps' and evaluations' worker
processes)."""

import os


def usable_cpus():
    """The CPUs this process may use: its affinity mask (taskset, cgroup
    cpusets, a batch scheduler's allocation), not every CPU of the machine as
    os.cpu_count() says. More threads or workers than this only wait on each
    other. At least 1; os.cpu_count() where the system has no affinity mask."""
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except (AttributeError, OSError):
        return max(1, os.cpu_count() or 1)
