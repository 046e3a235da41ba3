"""Fair evaluations: autopilots driven over tracks x car variations x seeds
(the trials), each run headless in a worker process or on a Dask cluster
(redeze.sweep's machinery), scored, ranked, and reported. scripts/evaluate
is the command line; the manual's docs/guides/evaluations.md says how the
scores are made.

An entrant is a dict: label, driver (as redeze.sweep's: basic, plugin or
python) and params (the plug-in's parameters text or the controller's
keyword arguments as a dict).

Scoring (Scoring): a trial's score is its best valid lap, or penalty_s when
it has none, plus contact_s per wall contact, invalid_s per invalid lap and
penalty_s per lap it did not complete (a lap timeout ends the run: that
lap and every one after it); a trial whose autopilot failed scores as one
with no lap at all. An entrant's score on a track and variation is the
median of its trials' scores; its total, the sum of those over every track
and variation. Lower is better; equal totals are ranked by label.
"""

import base64
import csv
import dataclasses
import io
import os
import statistics

from redeze import files, sweep
from redeze import vary as variations

CSV_COLUMNS = [
    "autopilot", "track", "vary", "seed", "laps", "valid_laps", "best_valid_lap_s", "lap_times_s", "contacts",
    "contact_places_mm", "end", "score_s", "variation", "error",
]


@dataclasses.dataclass(frozen=True)
class Scoring:
    contact_s: float = 1.0  # per wall contact episode
    invalid_s: float = 2.0  # per invalid lap
    penalty_s: float = 30.0  # per lap not completed, and the best lap of a trial without a valid one


# --- entrants -----------------------------------------------------------------


def parse_entrant(text):
    """[LABEL=]AUTOPILOT[@PARAMS]: AUTOPILOT is basic, a plug-in library (a
    path ending in .so, .dylib or .dll) or FILE.py:NAME (a controller
    factory); PARAMS "a=1,b=2" (the plug-in's parameters, or the
    controller's keyword arguments). ValueError with the reason otherwise."""
    head, at, params_text = text.partition("@")
    label, equals, autopilot = head.partition("=")
    if not equals:
        label, autopilot = "", head
    if not autopilot:
        raise ValueError(f"--autopilot '{text}' is not [LABEL=]AUTOPILOT[@PARAMS]")
    params = {}
    if at:
        for item in params_text.split(","):
            name, equals, value = item.partition("=")
            if not equals or not name.strip() or not value.strip():
                raise ValueError(f"--autopilot '{text}': the parameters are NAME=VALUE,NAME=VALUE")
            try:
                params[name.strip()] = sweep.parse_value(value.strip())
            except ValueError as error:
                raise ValueError(f"--autopilot '{text}': {error}") from None
    if autopilot == "basic":
        if params:
            raise ValueError("--autopilot basic takes no parameters")
        driver, name = {"kind": "basic"}, "basic"
    elif autopilot.endswith((".so", ".dylib", ".dll")):
        if not os.path.isfile(autopilot):
            raise ValueError(f"--autopilot: no plug-in library '{autopilot}'")
        driver = {"kind": "plugin", "path": os.path.abspath(autopilot)}
        name = os.path.basename(autopilot).split(".")[0]
        name = name[3:] if name.startswith("lib") else name
    else:
        path, colon, factory = autopilot.rpartition(":")
        if not colon or not path.endswith(".py") or not factory:
            raise ValueError(f"--autopilot '{autopilot}' is not basic, a plug-in library (.so) or FILE.py:NAME")
        if not os.path.isfile(path):
            raise ValueError(f"--autopilot: no controller file '{path}'")
        driver, name = {"kind": "python", "file": os.path.abspath(path), "name": factory}, factory
    if not label:
        label = name + ("@" + params_text if at else "")
    return {"label": label, "driver": driver, "params": params}


def default_entrants(repo, build):
    """The five autopilots of the manual's ranking (docs/guides/evaluations.md):
    the basic autopilot, the example plug-in at two parameter sets (careful
    and slow, so that no two entrants are within a few tenths of a second of
    each other: close entrants need many more trials to rank stably), the
    Python wall-follower with its hand-set gains, and with its tuned ones."""
    plugin = os.path.join(build, "examples", "libredeze_example_autopilot.so")
    follower = os.path.join(repo, "examples", "python", "wall_follower.py")
    return [parse_entrant(t) for t in (
        "basic",
        f"example-careful={plugin}@top_speed=6500,corner_speed=2600",
        f"example-slow={plugin}@top_speed=6000,corner_speed=2200",
        f"wall-follower={follower}:WallFollower",
        f"tuned-wall-follower={follower}:TunedWallFollower",
    )]


# --- the runs -----------------------------------------------------------------


def make_jobs(entrants, tracks, varies, seeds, laps=3, lap_timeout_s=30.0, frame_ms=16, opponents=(),
              car_contact="solid"):
    """One job per entrant, track, variation and seed, in that order; each
    keeps its entrant's label. With opponents ("basic" or
    "LIB[:name=value,...]", up to 7) each trial is a race of the entrant,
    car 1, against them (redeze.sweep.run_job)."""
    jobs = []
    for entrant in entrants:
        for job in sweep.make_jobs([entrant["params"]], entrant["driver"], tracks, seeds, frame_ms=frame_ms,
                                   laps=laps, lap_timeout_s=lap_timeout_s, varies=varies):
            job["index"] = len(jobs)
            job["entrant"] = entrant["label"]
            if opponents:
                job["opponents"] = list(opponents)
                job["car_contact"] = car_contact
            jobs.append(job)
    return jobs


def run(jobs, workers=None, scheduler=None, progress=None):
    """Every job's result row (redeze.sweep.run_job's, with "entrant"), in
    job order. progress, when given, is called once per finished run."""
    labels = {job["index"]: job["entrant"] for job in jobs}
    results = sweep.run_dask(jobs, scheduler) if scheduler else sweep.run_local(jobs, workers)
    rows = []
    for row in results:
        row["entrant"] = labels[row["index"]]
        rows.append(row)
        if progress:
            progress()
    return sorted(rows, key=lambda r: r["index"])


# --- scores ---------------------------------------------------------------------


def trial_score(row, laps, scoring):
    """The trial's score in seconds (see the module's head)."""
    if row["error"]:
        return scoring.penalty_s * (laps + 1)
    valid = [t for t, ok in row["lap_times"] if ok]
    invalid = sum(1 for _, ok in row["lap_times"] if not ok)
    missing = max(0, laps - len(row["lap_times"]))
    return ((min(valid) if valid else scoring.penalty_s) + scoring.contact_s * row["contacts"]
            + scoring.invalid_s * invalid + scoring.penalty_s * missing)


def standings(rows, laps, scoring, seeds=None):
    """The ranking, best first: one dict per entrant with label, total,
    cells ({(track, vary): median score}), valid_laps, laps (asked for),
    contacts, errors and trials; over the given seeds only when seeds is
    given (for the stability check)."""
    by_entrant = {}
    for row in rows:
        if seeds is not None and row["seed"] not in seeds:
            continue
        entry = by_entrant.setdefault(row["entrant"], {"label": row["entrant"], "scores": {}, "valid_laps": 0,
                                                        "laps": 0, "contacts": 0, "errors": 0, "trials": 0,
                                                        "first": row["index"]})
        entry["scores"].setdefault((row["track"], row["vary"]), []).append(trial_score(row, laps, scoring))
        entry["valid_laps"] += row["valid_laps"]
        entry["laps"] += laps
        entry["contacts"] += row["contacts"]
        entry["errors"] += 1 if row["error"] else 0
        entry["trials"] += 1
    table = []
    for entry in by_entrant.values():
        cells = {key: statistics.median(scores) for key, scores in entry.pop("scores").items()}
        entry["cells"] = cells
        entry["total"] = round(sum(cells.values()), 3)
        table.append(entry)
    return sorted(table, key=lambda e: (e["total"], e["label"]))


def kendall_tau(first, second):
    """Kendall's tau-b between two orderings of the same labels (best first)."""
    a = {label: i for i, label in enumerate(first)}
    b = {label: i for i, label in enumerate(second)}
    labels = list(a)
    concordant = discordant = 0
    for i in range(len(labels)):
        for j in range(i + 1, len(labels)):
            x = a[labels[i]] - a[labels[j]]
            y = b[labels[i]] - b[labels[j]]
            if x * y > 0:
                concordant += 1
            elif x * y < 0:
                discordant += 1
    pairs = concordant + discordant
    return (concordant - discordant) / pairs if pairs else 1.0


def stability(rows, laps, scoring, seeds):
    """The ranking from the first half of the seeds against the second's:
    (tau, first half's seeds, second half's seeds, their rankings)."""
    half = len(seeds) // 2
    first, second = seeds[:half], seeds[half:]
    rank_a = [e["label"] for e in standings(rows, laps, scoring, set(first))]
    rank_b = [e["label"] for e in standings(rows, laps, scoring, set(second))]
    return kendall_tau(rank_a, rank_b), first, second, rank_a, rank_b


# --- the results file -------------------------------------------------------------


def _seconds(value):
    return "" if value is None else f"{value:.3f}"


def _variation_text(variation):
    if not variation:
        return ""
    return " ".join(f"{name}={variation[name]:g}" for name in variations.PARAMETERS)


def write_csv(path, rows, laps, scoring):
    """The CSV (csv_text) written whole at path (redeze.files): OSError when it
    cannot be, and nothing changed."""
    files.write_whole([("-o", path, csv_text(rows, laps, scoring).encode())], "")


def csv_text(rows, laps, scoring):
    """One line per trial in job order (CSV_COLUMNS). Nothing in it depends
    on the machine or the time: the same inputs give the same bytes."""
    f = io.StringIO()
    writer = csv.writer(f, lineterminator="\n")
    writer.writerow(CSV_COLUMNS)
    for row in rows:
        writer.writerow([
            row["entrant"], row["track"], row["vary"], row["seed"], row["laps"], row["valid_laps"],
            _seconds(row["best_valid_lap_s"]),
            " ".join(f"{t:.3f}" + ("" if ok else "*") for t, ok in row["lap_times"]),
            row["contacts"],
            " ".join(f"{x:.1f}:{z:.1f}" for _, x, z in row["contact_places"]),
            row["end"], f"{trial_score(row, laps, scoring):.3f}", _variation_text(row["variation"]),
            row["error"],
        ])
    return f.getvalue()


# --- the report --------------------------------------------------------------------


def _png(fig):
    buffer = io.BytesIO()
    fig.savefig(buffer, format="png", dpi=96)
    return "data:image/png;base64," + base64.b64encode(buffer.getvalue()).decode("ascii")


def _escape(text):
    import html

    return html.escape(str(text), quote=True)


def _figures(rows, entrants, tracks, varies_labels, laps, plot_module):
    """(title, data URI) of every picture: lap times per track and variation,
    the valid-lap rates, and each track's map with the contact places."""
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    from redeze import tracks as track_files

    colours = plt.rcParams["axes.prop_cycle"].by_key()["color"]
    colour = {label: colours[i % len(colours)] for i, label in enumerate(entrants)}
    pictures = []
    for vary in varies_labels:
        fig, axes = plt.subplots(1, len(tracks), figsize=(4.2 * len(tracks), 3.6), squeeze=False)
        for ax, track in zip(axes[0], tracks):
            data = [[t for r in rows if r["entrant"] == e and r["track"] == track and r["vary"] == vary
                     for t, ok in r["lap_times"] if ok] for e in entrants]
            positions = [i + 1 for i, d in enumerate(data) if d]
            if positions:
                boxes = ax.boxplot([d for d in data if d], positions=positions, widths=0.6, patch_artist=True,
                                   medianprops={"color": "black"})
                for patch, i in zip(boxes["boxes"], positions):
                    patch.set_facecolor(colour[entrants[i - 1]])
                    patch.set_alpha(0.6)
            ax.set_xticks(range(1, len(entrants) + 1))
            ax.set_xticklabels(entrants, rotation=30, ha="right", fontsize=8)
            ax.set_xlim(0.5, len(entrants) + 0.5)
            ax.set_title(f"{track}", fontsize=10)
            ax.set_ylabel("valid lap time, s")
            ax.grid(axis="y", alpha=0.3)
        fig.suptitle(f"Lap times, variation {vary or 'none (no option)'}", fontsize=11)
        fig.tight_layout()
        pictures.append((f"Lap times: {vary or 'no variation'}", _png(fig)))
        plt.close(fig)

    fig, ax = plt.subplots(figsize=(max(5.0, 1.2 * len(entrants) * len(varies_labels)), 3.4))
    width = 0.8 / max(1, len(varies_labels))
    for k, vary in enumerate(varies_labels):
        rates = []
        for e in entrants:
            mine = [r for r in rows if r["entrant"] == e and r["vary"] == vary]
            rates.append(100.0 * sum(r["valid_laps"] for r in mine) / max(1, laps * len(mine)))
        ax.bar([i + k * width for i in range(len(entrants))], rates, width, label=vary or "no variation")
    ax.set_xticks([i + width * (len(varies_labels) - 1) / 2 for i in range(len(entrants))])
    ax.set_xticklabels(entrants, rotation=20, ha="right", fontsize=8)
    ax.set_ylabel("valid laps, % of the laps asked for")
    ax.set_ylim(0, 105)
    ax.legend(fontsize=8)
    ax.grid(axis="y", alpha=0.3)
    fig.tight_layout()
    pictures.append(("Valid-lap rate", _png(fig)))
    plt.close(fig)

    markers = ["o", "s", "^", "D", "v", "P"]
    for track in tracks:
        fig, ax = plt.subplots(figsize=(7.5, 4.2))
        archive = track_files.archive_of(track, None)
        plot_module.draw_track(ax, plot_module.Archive(archive),
                               plot_module.read_layout(plot_module.find_layout(archive)))
        for e in entrants:
            for k, vary in enumerate(varies_labels):
                places = [(x, z) for r in rows if r["entrant"] == e and r["track"] == track and r["vary"] == vary
                          for _, x, z in r["contact_places"]]
                if places:
                    ax.scatter([p[0] for p in places], [p[1] for p in places], s=22, marker=markers[k % 6],
                               color=colour[e], edgecolors="black", linewidths=0.4, zorder=5,
                               label=f"{e} ({vary or 'no variation'}): {len(places)}")
        ax.set_aspect("equal")
        ax.autoscale_view()
        ax.set_xlabel("x, mm")
        ax.set_ylabel("z, mm")
        ax.set_title(f"Wall contacts on {track}", fontsize=10)
        handles, labels = ax.get_legend_handles_labels()
        ax.legend(handles, labels, fontsize=7, loc="upper left", bbox_to_anchor=(1.01, 1.0))
        fig.tight_layout()
        pictures.append((f"Contacts on {track}", _png(fig)))
        plt.close(fig)
    return pictures


def _plot_module(repo):
    """scripts/plot, whose track drawing the maps reuse."""
    import importlib.machinery
    import importlib.util

    loader = importlib.machinery.SourceFileLoader("redeze_plot", os.path.join(repo, "scripts", "plot"))
    found = importlib.util.spec_from_loader("redeze_plot", loader)
    module = importlib.util.module_from_spec(found)
    loader.exec_module(module)
    return module


def write_report(path, rows, config, scoring, repo, elapsed_s=None, tau=None):
    """The report (report_text) written whole at path (redeze.files): OSError
    when it cannot be, and nothing changed."""
    text = report_text(rows, config, scoring, repo, elapsed_s=elapsed_s, tau=tau)
    files.write_whole([("--report", path, text.encode("utf-8"))], "")


def report_text(rows, config, scoring, repo, elapsed_s=None, tau=None):
    """A self-contained HTML page (pictures embedded, nothing fetched): the
    ranking, the scores per track and variation, the stability of the
    ranking, lap-time box plots, valid-lap rates, the contact places on each
    track's map, and the failed trials with their errors."""
    laps = config["laps"]
    entrants = [e["label"] for e in config["entrants"]]
    varies_labels = [sweep.vary_label(v) for v in config["varies"]]
    table = standings(rows, laps, scoring)
    pictures = _figures(rows, entrants, config["tracks"], varies_labels, laps, _plot_module(repo))
    keys = [(t, v) for t in config["tracks"] for v in varies_labels]

    out = ["<!DOCTYPE html>", '<html lang="en"><head><meta charset="utf-8">',
           "<title>REDeze evaluation</title>", "<style>",
           "body{font-family:sans-serif;margin:24px;color:#222}",
           "table{border-collapse:collapse;margin:12px 0}",
           "th,td{border:1px solid #bbb;padding:4px 8px;text-align:right}",
           "th{background:#eee}td.name,th.name{text-align:left}",
           "tr.failed td{background:#fdd}img{max-width:100%;display:block;margin:8px 0}",
           ".note{color:#555;font-size:90%}",
           "</style></head><body>", "<h1>REDeze evaluation</h1>"]
    seeds = config["seeds"]
    out.append(f'<p class="note">{len(entrants)} autopilots &times; {len(config["tracks"])} tracks '
               f'({_escape(", ".join(config["tracks"]))}) &times; {len(varies_labels)} variations '
               f'({_escape(", ".join(v or "none given" for v in varies_labels))}) &times; {len(seeds)} trials '
               f'(seeds {seeds[0]} to {seeds[-1]}), {laps} lap{"s" if laps != 1 else ""} each, '
               f'lap timeout {config["lap_timeout_s"]:g} s; '
               f'{len(rows)} runs' + (f" in {elapsed_s:.1f} s" if elapsed_s is not None else "") + ".</p>")
    if config.get("opponents"):
        out.append(f'<p class="note">Each trial a race: the autopilot as car 1 against '
                   f'{_escape(", ".join(os.path.basename(o) for o in config["opponents"]))} '
                   f'(car contact {_escape(config["car_contact"])}).</p>')
    out.append(f'<p class="note">Score of a trial: its best valid lap (or {scoring.penalty_s:g} s without one) '
               f'+ {scoring.contact_s:g} s per wall contact + {scoring.invalid_s:g} s per invalid lap + '
               f'{scoring.penalty_s:g} s per lap not completed; per track and variation the median over the '
               "trials; the total is their sum. Lower is better.</p>")

    out.append('<h2>Ranking</h2><table id="ranking"><tr><th>rank</th><th class="name">autopilot</th>'
               "<th>total, s</th>" + "".join(f"<th>{_escape(t)}<br>{_escape(v or 'no variation')}</th>"
                                               for t, v in keys)
               + "<th>valid laps</th><th>wall contacts</th><th>failed trials</th></tr>")
    for rank, e in enumerate(table, 1):
        rate = 100.0 * e["valid_laps"] / max(1, e["laps"])
        marked = ' class="failed"' if e["errors"] else ""
        out.append(f'<tr{marked}><td>{rank}</td>'
                   f'<td class="name">{_escape(e["label"])}</td><td>{e["total"]:.3f}</td>'
                   + "".join(f"<td>{e['cells'][k]:.3f}</td>" if k in e["cells"] else "<td>-</td>" for k in keys)
                   + f'<td>{e["valid_laps"]}/{e["laps"]} ({rate:.0f} %)</td><td>{e["contacts"]}</td>'
                   f'<td>{e["errors"]}</td></tr>')
    out.append("</table>")
    if tau is not None:
        value, first, second, rank_a, rank_b = tau
        out.append(f"<p>Stability: Kendall's &tau; between the rankings of seeds {first[0]}&ndash;{first[-1]} "
                   f"and {second[0]}&ndash;{second[-1]} is <b>{value:.2f}</b> "
                   f"({_escape(' > '.join(rank_a))} against {_escape(' > '.join(rank_b))}).</p>")

    for title, uri in pictures:
        out.append(f"<h2>{_escape(title)}</h2>")
        out.append(f'<img alt="{_escape(title)}" src="{uri}">')

    failed = [r for r in rows if r["error"]]
    out.append(f'<h2>Failed trials ({len(failed)})</h2>')
    if failed:
        out.append('<table id="failures"><tr><th class="name">autopilot</th><th class="name">track</th>'
                   '<th class="name">variation</th><th>seed</th><th class="name">error</th></tr>')
        for r in failed:
            out.append(f'<tr class="failed"><td class="name">{_escape(r["entrant"])}</td>'
                       f'<td class="name">{_escape(r["track"])}</td><td class="name">{_escape(r["vary"])}</td>'
                       f'<td>{r["seed"]}</td><td class="name">{_escape(r["error"])}</td></tr>')
        out.append("</table>")
    else:
        out.append("<p>None: every autopilot ran every trial.</p>")
    out.append("</body></html>")
    return "\n".join(out) + "\n"


def format_standings(table, keys):
    """The ranking as a text table for the console."""
    lines = [["rank", "autopilot", "total_s"] + [f"{t}/{v or '-'}" for t, v in keys] + ["valid", "contacts", "failed"]]
    for rank, e in enumerate(table, 1):
        lines.append([str(rank), e["label"], f"{e['total']:.3f}"]
                     + [f"{e['cells'][k]:.3f}" if k in e["cells"] else "-" for k in keys]
                     + [f"{e['valid_laps']}/{e['laps']}", str(e["contacts"]), str(e["errors"])])
    widths = [max(len(line[i]) for line in lines) for i in range(len(lines[0]))]
    return "\n".join("  ".join(cell.ljust(w) for cell, w in zip(line, widths)).rstrip() for line in lines)
