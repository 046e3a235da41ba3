"""What the programs and the Python module write, read from short runs of
this build: the columns of a trace and of a telemetry line, the keys of a
results file and of the Python environments' infos. The manual's tables of
those are checked against these names (pages.py, "checked:"), so that a
column or key added, renamed or moved in the code shows up as a failed
docs build rather than as a stale table."""

import json
import os
import subprocess
import sys

from generate import scratch


class Facts:
    """Lazily computed facts of one build; each run once."""

    def __init__(self, source, build, work):
        self.source = source
        self.build = build
        self.work = work
        self._cache = {}

    def get(self, name):
        if name not in self._cache:
            if name not in _FACTS:
                raise KeyError(name)
            self._cache[name] = _FACTS[name][0](self)
        return self._cache[name]

    def run(self, *arguments):
        """Runs a program of the build in a scratch folder; returns the folder."""
        folder = scratch.make(self.source, self.build, parent=self.work, prefix="facts-")
        subprocess.run(list(arguments), cwd=folder, env=scratch.environment(folder, self.build), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
        return folder

    def headless_results(self, *extra):
        folder = self.run(os.path.join(self.build, "redeze-headless"), "--laps", "1", "--vary", "race-day",
                          "--results", "results.json", "--trace", "trace.csv", *extra)
        with open(os.path.join(folder, "results.json"), encoding="utf-8") as f:
            results = json.load(f)
        return folder, results

    def python(self):
        """The build's redeze package, imported into this process."""
        path = os.path.join(self.build, "python")
        if path not in sys.path:
            sys.path.insert(0, path)
        import redeze

        return redeze


def _one_car(facts):
    return facts.headless_results()


def _race(facts):
    return facts.headless_results("--car=", "--car=")


def _trace_lines(facts):
    folder, _ = facts.get("one-car-run")
    with open(os.path.join(folder, "trace.csv"), encoding="utf-8") as f:
        return [f.readline().strip(), f.readline().strip()]


def _trace_columns(facts):
    # The facts line ("# track=..."), where there is one, comes first.
    first, second = _trace_lines(facts)
    return (second if first.startswith("#") else first).split(",")


def _trace_facts_keys(facts):
    first, _ = _trace_lines(facts)
    if not first.startswith("# "):
        return []
    return [word.split("=", 1)[0] for word in first[2:].split()]


def _telemetry_fields(facts):
    folder, _ = facts.get("one-car-run")
    with open(os.path.join(folder, "telemetry_file.csv"), "rb") as f:
        line = f.readline()
    # Eleven fields, each followed by ';': the columns are numbered.
    return [str(i + 1) for i in range(line.count(b";"))]


# The environments run on generated tracks and with a variation, so that the
# keys only those give are among the names too.
def _env_info(facts):
    redeze = facts.python()
    env = redeze.Env("random", vary="race-day")
    try:
        _, info = env.reset()
        return list(info)
    finally:
        env.close()


def _vector_env_info(facts):
    redeze = facts.python()
    env = redeze.VectorEnv(2, track="random", vary="race-day")
    try:
        _, infos = env.reset()
        return [k for k in infos if not k.startswith("_")]
    finally:
        env.close()


def _race_env_info(facts):
    redeze = facts.python()
    env = redeze.RaceEnv(cars=1, opponents=[None], vary="race-day")
    try:
        _, infos = env.reset()
        return list(infos["car_1"])
    finally:
        env.close()


def _vary_parameters(facts):
    return [p["name"] for p in facts.python()._redeze.vary_parameters()]


# Each fact: how it is found, and what it names (for the manual's own page).
_FACTS = {
    "one-car-run": (_one_car, ""),
    "race-run": (_race, ""),
    "trace-columns": (_trace_columns, "the columns of a trace's header line"),
    "trace-facts-keys": (_trace_facts_keys, "the keys of a trace's first line, its facts"),
    "telemetry-columns": (_telemetry_fields, "the telemetry line's fields, numbered from 1"),
    "results-keys": (lambda f: list(f.get("one-car-run")[1]), "the keys of a run's results file"),
    "results-lap-keys": (lambda f: list(f.get("one-car-run")[1]["laps"][0]), "the keys of a lap in it"),
    "race-results-keys": (lambda f: list(f.get("race-run")[1]), "the keys of a race's results file"),
    "race-car-keys": (lambda f: list(f.get("race-run")[1]["cars"][0]), "the keys of a car in it"),
    "race-lap-keys": (lambda f: list(f.get("race-run")[1]["cars"][0]["laps"][0]), "the keys of a car's lap"),
    "env-info-keys": (_env_info, "the keys of redeze.Env's info"),
    "vector-env-info-keys": (_vector_env_info, "the keys of redeze.VectorEnv's infos, masks left out"),
    "race-env-info-keys": (_race_env_info, "the keys of an agent's info of redeze.RaceEnv"),
    "vary-parameters": (_vary_parameters, "the car variation's parameters"),
}

# The facts a "checked:" table may name, and what each names.
CHECKABLE = {name: text for name, (_, text) in _FACTS.items() if text}
