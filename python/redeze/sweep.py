"""Parameter sweeps: runs of a driver over a table of parameter values, tracks
and seeds, each run headless and in-process, in parallel over the local
cores or on a Dask cluster. scripts/sweep is the command line on top.

A driver is one of
    {"kind": "basic"}                                   the built-in autopilot
    {"kind": "plugin", "path": LIB}                     a plug-in library; the
        parameters reach its redeze_create_autopilot_with as "a=1,b=2"
    {"kind": "python", "file": FILE.py, "name": NAME}   NAME in FILE, called
        with the parameters as keyword arguments, returns the controller: a
        callable observation -> (steering, throttle), driving a redeze.Env;
        its reset() is called before the run when it has one

A job is a dict: index, params, driver, track, seed, frame_ms, laps,
seconds, lap_timeout_s, stop_on_contact, and vary (the car's variation as
redeze.Env's vary= takes it: None, a preset's name, a dict or a vary file's
path). run_job(job) returns its result row: the job's index, params, track,
seed and vary, and laps, valid_laps, best_valid_lap_s, mean_valid_lap_s
(None without a valid lap), contacts, simulated_s, end ("laps", "time",
"lap_timeout", "contact" or "error") and error ("" or one line); also
lap_times ([(time_s, valid)], oldest first), contact_places ([(time_ms,
x_mm, z_mm)] where each wall contact began) and variation (the drawn car,
as redeze.Env's info["vary"], or None). A run never raises: whatever fails
is its row's error, and the sweep goes on.
"""

import collections
import concurrent.futures
import csv
import errno
import importlib.util
import io
import itertools
import json
import math
import os
import pathlib
import random
from concurrent.futures.process import BrokenProcessPool

from redeze.cpus import usable_cpus

RESULT_COLUMNS = [
    "track",
    "seed",
    "laps",
    "valid_laps",
    "best_valid_lap_s",
    "mean_valid_lap_s",
    "contacts",
    "simulated_s",
    "end",
    "error",
]


# --- the table of parameters -------------------------------------------------


def parse_value(text):
    """A parameter value: an int or float when it reads as one, else the text."""
    try:
        return int(text)
    except ValueError:
        pass
    try:
        value = float(text)
    except ValueError:
        return text
    if not math.isfinite(value):
        raise ValueError(f"'{text}' is not a finite number")
    return value


def parse_param(text):
    """NAME=VALUES into (name, domain). VALUES: "LOW:HIGH:COUNT" (COUNT values
    from LOW to HIGH, evenly spaced; random samples draw from [LOW, HIGH]), "A,B,C"
    (these values) or "A" (one value). The domain is ("range", LOW, HIGH, COUNT) or
    ("values", [A, B, C]). ValueError with the reason for anything else."""
    name, equals, values_text = text.partition("=")
    name = name.strip()
    if not equals or not name or not values_text:
        raise ValueError(f"--param '{text}' is not NAME=VALUES (e.g. gain=0.001:0.004:4 or speed=6000,6500)")
    if not all(c.isalnum() or c == "_" for c in name):
        raise ValueError(f"--param '{text}': the name may hold letters, digits and '_' only")
    if values_text.count(":") == 2:
        low, high, count = values_text.split(":")
        try:
            low, high, count = float(low), float(high), int(count)
        except ValueError:
            raise ValueError(f"--param '{text}': a range is LOW:HIGH:COUNT with numbers and a whole COUNT") from None
        if not (math.isfinite(low) and math.isfinite(high)) or low > high or count < 1:
            raise ValueError(f"--param '{text}': a range needs finite LOW <= HIGH and COUNT >= 1")
        return name, ("range", low, high, count)
    if ":" in values_text:
        raise ValueError(f"--param '{text}': a range is LOW:HIGH:COUNT")
    values = [v.strip() for v in values_text.split(",")]
    if any(not v or any(c.isspace() for c in v) for v in values):
        raise ValueError(f"--param '{text}': empty value, or a blank inside one")
    try:
        return name, ("values", [parse_value(v) for v in values])
    except ValueError as error:
        raise ValueError(f"--param '{text}': {error}") from None


def domain_values(domain):
    """Every value of a parameter's domain, for the grid."""
    if domain[0] == "values":
        return list(domain[1])
    _, low, high, count = domain
    if count == 1:
        return [low]
    return [low + (high - low) * i / (count - 1) for i in range(count)]


def grid(params):
    """Every combination of the domains' values: a list of {name: value}."""
    names = [name for name, _ in params]
    return [dict(zip(names, combo)) for combo in itertools.product(*(domain_values(d) for _, d in params))]


def samples(params, count, seed=1):
    """count random combinations: ranges drawn uniformly, value lists by choice."""
    rng = random.Random(seed)
    rows = []
    for _ in range(count):
        row = {}
        for name, domain in params:
            row[name] = rng.uniform(domain[1], domain[2]) if domain[0] == "range" else rng.choice(domain[1])
        rows.append(row)
    return rows


def parameter_text(params):
    """The text a plug-in's parameters factory receives: "a=1,b=0.5"."""
    return ",".join(f"{name}={value!r}" if isinstance(value, float) else f"{name}={value}"
                    for name, value in params.items())


def parse_vary(text):
    """--vary's value: a preset's name, or the path of a vary file (a name
    ending in .json), as redeze.Env's vary= takes them. ValueError for a
    preset that does not exist or a file that is not there or not good."""
    from redeze import vary as variations

    if text.endswith(".json"):
        if not os.path.isfile(text):
            raise ValueError(f"--vary: no vary file '{text}'")
        path = pathlib.Path(os.path.abspath(text))
        variations.request(path)  # read once here: a bad file stops the sweep before any run
        return path
    if text not in variations.PRESETS:
        raise ValueError(f"--vary: no preset '{text}' (presets: {', '.join(variations.PRESETS)}; "
                         "or a vary file NAME.json)")
    return text


def vary_label(vary):
    """A variation as the CSV names it: the preset, the vary file's path, the
    dict as JSON, or "" for none."""
    if vary is None:
        return ""
    if isinstance(vary, dict):
        return json.dumps(vary, sort_keys=True)
    return str(vary)


def make_jobs(param_sets, driver, tracks, seeds, frame_ms=16, laps=3, seconds=0.0, lap_timeout_s=60.0,
              stop_on_contact=False, varies=(None,)):
    """One job per parameter set, track, variation and seed, in that order."""
    jobs = []
    for params, track, vary, seed in itertools.product(param_sets, tracks, varies, seeds):
        jobs.append({
            "index": len(jobs), "params": params, "driver": driver, "track": track, "seed": seed,
            "frame_ms": frame_ms, "laps": laps, "seconds": seconds, "lap_timeout_s": lap_timeout_s,
            "stop_on_contact": stop_on_contact, "vary": vary,
        })
    return jobs


# --- one run -----------------------------------------------------------------------


def _result(job, laps=(), contacts=0, simulated_s=0.0, end="error", error="", places=(), variation=None):
    valid = [lap["time_s"] for lap in laps if lap["valid"]]
    return {
        "index": job["index"], "params": job["params"], "track": job["track"], "seed": job["seed"],
        "vary": vary_label(job.get("vary")),
        "laps": len(laps), "valid_laps": len(valid),
        "best_valid_lap_s": round(min(valid), 3) if valid else None,
        "mean_valid_lap_s": round(sum(valid) / len(valid), 3) if valid else None,
        "contacts": contacts, "simulated_s": round(simulated_s, 3), "end": end, "error": error,
        "lap_times": [(lap["time_s"], lap["valid"]) for lap in laps],
        "contact_places": [(int(t), round(float(x), 1), round(float(z), 1)) for t, x, z in places],
        "variation": variation,
    }


def _one_line(error):
    text = " ".join(str(error).split())
    return text or type(error).__name__


def _load_controller_factory(path, name):
    found = importlib.util.spec_from_file_location(f"redeze_sweep_controller_{abs(hash(path))}", path)
    if found is None or found.loader is None:
        raise ImportError(f"cannot load the controller file '{path}'")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    factory = getattr(module, name, None)
    if not callable(factory):
        raise ImportError(f"the controller file '{path}' has no callable '{name}'")
    return factory


def _run_session(job):
    import redeze

    driver = job["driver"]
    kwargs = {}
    if driver["kind"] == "plugin":
        kwargs = {"autopilot": driver["path"], "autopilot_parameters": parameter_text(job["params"])}
    session = redeze.Session(job["track"], frame_ms=job["frame_ms"], seed=job["seed"], vary=job.get("vary"),
                             **kwargs)
    end, places = redeze._redeze.run_with_contacts(session, laps=job["laps"], seconds=job["seconds"],
                                                   lap_timeout_s=job["lap_timeout_s"],
                                                   stop_on_contact=job["stop_on_contact"])
    state = session.state
    return _result(job, session.laps, state["contacts"], state["time_ms"] / 1000.0, end,
                   session.error if end == "error" else "", places, session.variation)


def _run_controller(job):
    import redeze

    driver = job["driver"]
    controller = _load_controller_factory(driver["file"], driver["name"])(**job["params"])
    # The run's own limits (laps, seconds, lap timeout) end it: no step limit.
    env = redeze.Env(job["track"], frame_ms=job["frame_ms"], seed=job["seed"], lap_timeout_s=job["lap_timeout_s"],
                     on_contact="terminate" if job["stop_on_contact"] else "continue", vary=job.get("vary"),
                     max_episode_steps=None)
    try:
        obs, info = env.reset()
        if hasattr(controller, "reset"):
            controller.reset()
        limit_ms = job["seconds"] * 1000.0
        end = None
        places = []
        contacts = 0
        while end is None:
            if job["laps"] and info["laps"] >= job["laps"]:
                end = "laps"
            elif job["seconds"] and info["time_ms"] + job["frame_ms"] > limit_ms:
                end = "time"
            else:
                obs, _, terminated, truncated, info = env.step(controller(obs))
                if info["contacts"] != contacts:  # a contact began in this step
                    contacts = info["contacts"]
                    places.append((info["time_ms"], info["x_mm"], info["z_mm"]))
                if terminated:
                    end = "contact"
                elif truncated:
                    end = "lap_timeout"
        return _result(job, env.laps, info["contacts"], info["time_ms"] / 1000.0, end, places=places,
                       variation=info.get("vary"))
    finally:
        env.close()


# --- the drivers, tried before the first run ------------------------------------------------


def driver_error(driver, with_parameters):
    """Why `driver` cannot drive a run, or "" when it can start one: a
    plug-in library is loaded and the factory a run would call found (the
    one taking parameters when with_parameters), a controller file is loaded
    and its factory found; neither factory is called, since the parameters
    they may refuse change from run to run. Tried in this process."""
    from redeze import _redeze

    if driver["kind"] == "plugin":
        return _redeze.find_plugin_factory(driver["path"], with_parameters)
    if driver["kind"] == "python":
        try:
            _load_controller_factory(driver["file"], driver["name"])
        except Exception as error:  # whatever loading the file raised is its fault
            return _one_line(error)
    return ""


def driver_errors(entries):
    """Each driver of entries, [(name, driver, with_parameters)], tried as
    driver_error tries it, each in a process of its own (a library that
    crashes while it loads takes only that process down). Returns [(name,
    error)] of those that cannot drive, in the order given: a sweep asks it
    before its first run, so that a driver that would fail every run stops
    it at once."""
    failed = []
    for name, driver, with_parameters in entries:
        if driver["kind"] == "basic":
            continue
        with concurrent.futures.ProcessPoolExecutor(max_workers=1) as alone:
            try:
                error = alone.submit(driver_error, driver, with_parameters).result()
            except BrokenProcessPool:
                error = "its process died while it was loaded (a crash in the driver?)"
        if error:
            failed.append((name, error))
    return failed


# --- a run among opponents: a race -------------------------------------------------------

RACE_ENDS = {"completed": "laps", "time": "time", "lap_timeout": "lap_timeout", "contact": "contact",
             "car_contact": "car_contact", "error": "error"}


def _race_controller(job):
    """A Python controller as car 1 of a redeze.RaceEnv, its opponents behind it."""
    import redeze

    driver = job["driver"]
    controller = _load_controller_factory(driver["file"], driver["name"])(**job["params"])
    env = redeze.RaceEnv(cars=1, track=job["track"], seed=job["seed"], opponents=job["opponents"],
                         frame_ms=job["frame_ms"], laps=job["laps"], seconds=job["seconds"] or None,
                         lap_timeout_s=job["lap_timeout_s"], car_contact=job["car_contact"],
                         on_contact="terminate" if job["stop_on_contact"] else "continue", vary=job.get("vary"))
    try:
        observations, infos = env.reset()
        if hasattr(controller, "reset"):
            controller.reset()
        info = infos["car_1"]
        laps, places = [], []
        while env.agents:
            observations, _, _, _, infos = env.step({"car_1": controller(observations["car_1"])})
            before, info = info, infos["car_1"]
            if info["laps"] > len(laps):
                laps.append({"time_s": info["last_lap_s"], "valid": info["last_lap_valid"]})
            if info["contacts"] != before["contacts"]:
                places.append((info["time_ms"], info["x_mm"], info["z_mm"]))
        return _result(job, laps, info["contacts"], info["time_ms"] / 1000.0, RACE_ENDS.get(env.end, env.end),
                       places=places, variation=env.variations()[0])
    finally:
        env.close()


def _race_runner(job):
    """The built-in autopilot or a plug-in as car 1 of the runner's race
    (redeze-headless --car ...), its opponents behind it."""
    import subprocess
    import tempfile

    from redeze import tracks

    driver = job["driver"]
    entrant = "" if driver["kind"] == "basic" else driver["path"]
    if driver["kind"] == "plugin" and job["params"]:
        entrant += ":" + parameter_text(job["params"])
    with tempfile.TemporaryDirectory(prefix="redeze-race-") as folder:
        results, trace = os.path.join(folder, "results.json"), os.path.join(folder, "trace.csv")
        command = [os.path.join(tracks.build_folder(), "redeze-headless"), "--track", job["track"],
                   "--seed", str(job["seed"]), "--frame-ms", str(job["frame_ms"]), "--laps", str(job["laps"]),
                   "--lap-timeout", repr(float(job["lap_timeout_s"])), "--car-contact", job["car_contact"],
                   "--telemetry", os.path.join(folder, "telemetry.csv"), "--trace", trace, "--results", results,
                   "--car=" + entrant] + ["--car=" + ("" if o in (None, "basic") else o) for o in job["opponents"]]
        if job["seconds"]:
            command += ["--seconds", repr(float(job["seconds"]))]
        if job["stop_on_contact"]:
            command += ["--on-contact", "stop"]
        vary = job.get("vary")
        if isinstance(vary, dict):
            with open(os.path.join(folder, "vary.json"), "w") as f:
                json.dump(vary, f)
            vary = pathlib.Path(folder) / "vary.json"
        if isinstance(vary, str):
            command += ["--vary", vary]
        elif vary is not None:
            command += ["--vary-file", os.fspath(vary)]
        ran = subprocess.run(command, cwd=folder, capture_output=True, text=True)
        if not os.path.isfile(results) or ran.returncode == 1:
            lines = ran.stderr.strip().splitlines()
            return _result(job, error=_one_line(lines[-1] if lines else f"the race ended with {ran.returncode}"))
        with open(results) as f:
            race = json.load(f)
        car = race["cars"][0]
        places, touching = [], False
        with open(trace) as f:
            header = f.readline()
            if header.startswith("# "):  # the trace's facts line comes before its header
                header = f.readline()
            header = header.strip().split(",")
            at = {name: header.index(name) for name in ("time_ms", "x_mm", "z_mm", "contact")}
            for line in f:
                fields = line.split(",")
                contact = fields[at["contact"]].strip() == "1"
                if contact and not touching:
                    places.append((int(fields[at["time_ms"]]), float(fields[at["x_mm"]]), float(fields[at["z_mm"]])))
                touching = contact
    end = RACE_ENDS.get(race["end"], race["end"])
    return _result(job, car["laps"], car["wall_contacts"], race["simulated_s"], end, places=places,
                   variation=car.get("vary"))


def run_job(job):
    """Runs one job in this process; returns its result row (never raises).
    A job with "opponents" (a list of "basic" or "LIB[:name=value,...]")
    is a race: the job's driver is car 1, the opponents the cars behind it,
    touching as job["car_contact"] says."""
    try:
        if job.get("opponents"):
            return _race_controller(job) if job["driver"]["kind"] == "python" else _race_runner(job)
        if job["driver"]["kind"] == "python":
            return _run_controller(job)
        return _run_session(job)
    except Exception as error:  # a failing run is a row, not the end of the sweep
        return _result(job, error=_one_line(error))


# --- many runs ----------------------------------------------------------------------


def run_local(jobs, workers=None):
    """Runs the jobs in worker processes, at most
    `workers` at once (default: the CPUs this process may use, redeze.usable_cpus()). Yields each result as it comes.

    A run whose process dies (a plug-in that crashes) takes the pool down with
    the runs beside it: those few (at most `workers`) are run again, each in a
    process of its own, the one that dies again gets the error "the run's
    process died", and the sweep goes on in a new pool."""
    workers = max(1, workers or usable_cpus())
    queue = collections.deque(jobs)
    while queue:
        suspects = []
        with concurrent.futures.ProcessPoolExecutor(max_workers=workers) as pool:
            running = {}
            while (queue or running) and not suspects:
                # No more in flight than workers: when the pool dies, only
                # these can have been the cause.
                while queue and len(running) < workers:
                    job = queue.popleft()
                    running[pool.submit(run_job, job)] = job
                done, _ = concurrent.futures.wait(running, return_when=concurrent.futures.FIRST_COMPLETED)
                for future in done:
                    job = running.pop(future)
                    try:
                        yield future.result()
                    except BrokenProcessPool:
                        suspects.append(job)
            suspects.extend(running.values())
        for job in sorted(suspects, key=lambda j: j["index"]):
            with concurrent.futures.ProcessPoolExecutor(max_workers=1) as alone:
                try:
                    yield alone.submit(run_job, job).result()
                except BrokenProcessPool:
                    yield _result(job, error="the run's process died (a crash in the driver?)")


def run_dask(jobs, scheduler):
    """Runs the jobs on the Dask cluster at `scheduler` (tcp://HOST:PORT, or a
    distributed.Client). The workers must import redeze (PYTHONPATH=BUILD/python)
    and find the plug-in or controller file at the same path; run them as
    processes (dask-worker --nthreads 1 per core, or --nworkers): a plug-in
    that crashes takes its whole process down, and with it only its own runs."""
    from distributed import Client, as_completed

    client = scheduler if isinstance(scheduler, Client) else Client(scheduler)
    try:
        futures = [client.submit(run_job, job, pure=False) for job in jobs]
        by_key = {future.key: job for future, job in zip(futures, jobs)}
        for future in as_completed(futures):
            try:
                yield future.result()
            except Exception as error:  # a worker died (KilledWorker) or the task was lost
                yield _result(by_key[future.key], error=_one_line(f"{type(error).__name__}: {error}"))
    finally:
        if client is not scheduler:
            client.close()


# --- the results --------------------------------------------------------------------


def rank_key(row):
    """Best first: runs without error, more valid laps, lower mean and best valid lap."""
    inf = float("inf")
    return (
        bool(row["error"]),
        -row["valid_laps"],
        row["mean_valid_lap_s"] if row["mean_valid_lap_s"] is not None else inf,
        row["best_valid_lap_s"] if row["best_valid_lap_s"] is not None else inf,
        row["index"],
    )


def rank_sets(rows):
    """Each parameter set over all its runs (tracks and seeds), best first:
    [(params, runs, valid laps, laps, mean of the runs' mean valid laps or None,
    errors)], ranked as rank_key ranks rows."""
    sets = {}
    for row in sorted(rows, key=lambda r: r["index"]):
        sets.setdefault(tuple(row["params"].items()), []).append(row)
    ranked = []
    for key, runs in sets.items():
        means = [r["mean_valid_lap_s"] for r in runs if r["mean_valid_lap_s"] is not None]
        complete = len(means) == len(runs)
        ranked.append((dict(key), len(runs), sum(r["valid_laps"] for r in runs), sum(r["laps"] for r in runs),
                       round(sum(means) / len(means), 3) if complete else None,
                       sum(1 for r in runs if r["error"])))
    inf = float("inf")
    return sorted(ranked, key=lambda s: (s[5] > 0, -s[2], s[4] if s[4] is not None else inf))


def format_sets(names, sets):
    """A text table of rank_sets' entries, for the console."""
    table = [list(names) + ["runs", "valid", "mean_s", "errors"]]
    for params, runs, valid, laps, mean, errors in sets:
        table.append([_short(params.get(n, "")) for n in names] +
                     [str(runs), f"{valid}/{laps}", "-" if mean is None else f"{mean:.3f}", str(errors)])
    widths = [max(len(line[i]) for line in table) for i in range(len(table[0]))]
    return "\n".join("  ".join(cell.ljust(w) for cell, w in zip(line, widths)).rstrip() for line in table)


def unwritable(path):
    """Why the file at path could not be written (a strerror text), or None:
    asked before any run, so that a bad output path does not cost a whole
    sweep. The write itself can still fail (a full disk); nothing is created
    here."""
    folder = os.path.dirname(os.path.abspath(path))
    if os.path.isdir(path):
        return os.strerror(errno.EISDIR)
    if not os.path.isdir(folder):
        return os.strerror(errno.ENOENT)
    if os.path.exists(path):
        return None if os.access(path, os.W_OK) else os.strerror(errno.EACCES)
    return None if os.access(folder, os.W_OK | os.X_OK) else os.strerror(errno.EACCES)


def write_csv(path, names, rows, vary=False):
    """The rows, in job order, one column per parameter then RESULT_COLUMNS
    (with vary: "vary" after "track"), written whole at path (redeze.files):
    OSError when it cannot be, and the file that was there stays."""
    from redeze import files

    columns = RESULT_COLUMNS[:1] + ["vary"] + RESULT_COLUMNS[1:] if vary else RESULT_COLUMNS
    f = io.StringIO(newline="")
    writer = csv.writer(f)
    writer.writerow(list(names) + columns)
    for row in sorted(rows, key=lambda r: r["index"]):
        writer.writerow([row["params"].get(n, "") for n in names] +
                        ["" if row[c] is None else row[c] for c in columns])
    files.write_whole([("-o", path, f.getvalue().encode())], "")


def format_rows(names, rows):
    """A text table of rows, for the console."""
    header = list(names) + ["track", "vary", "seed", "valid", "best_s", "mean_s", "contacts", "end"]
    table = [header]
    for row in rows:
        table.append([_short(row["params"].get(n, "")) for n in names] + [
            row["track"], row.get("vary") or "-", str(row["seed"]), f"{row['valid_laps']}/{row['laps']}",
            "-" if row["best_valid_lap_s"] is None else f"{row['best_valid_lap_s']:.3f}",
            "-" if row["mean_valid_lap_s"] is None else f"{row['mean_valid_lap_s']:.3f}",
            str(row["contacts"]), row["end"] + (f": {row['error']}" if row["error"] else "")])
    widths = [max(len(line[i]) for line in table) for i in range(len(header) - 1)]
    return "\n".join("  ".join(cell.ljust(w) for cell, w in zip(line, widths)) + "  " + line[-1]
                     for line in table)


def _short(value):
    return f"{value:.6g}" if isinstance(value, float) else str(value)
