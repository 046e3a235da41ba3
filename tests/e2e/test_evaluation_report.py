#!/usr/bin/env python3
"""The evaluation's HTML report as a reader sees it: scripts/evaluate on a
small evaluation (its five default autopilots and one that
fails, two tracks, two variations, four trials of one lap), then the report
opened in headless Chromium (Debian's chromium): the ranking table holds a
row per autopilot and the failed trials' table names the failure, every
picture is decoded and drawn, the console shows no error, and the page
fetched nothing but itself. Its top is saved in the build folder
(e2e/evaluation_report.png) and, with REDEZE_UPDATE_DOCS=1, as
docs/evaluation_report.png: a test run leaves the tracked files as they are
(the report shows the evaluation's time, so every picture differs)."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import headless_chromium  # noqa: E402
import redeze_e2e as e2e  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DOCS_SCREENSHOT = os.path.join(REPO, "docs", "evaluation_report.png")

CHECKS_JS = """(() => {
  const images = Array.from(document.images);
  const ranking = document.querySelectorAll('#ranking tr');
  return {
    rows: ranking.length - 1,
    names: Array.from(ranking).slice(1).map(r => r.cells[1].textContent),
    failures: Array.from(document.querySelectorAll('#failures tr')).slice(1).map(r => r.cells[4].textContent),
    images: images.length,
    drawn: images.filter(i => i.complete && i.naturalWidth > 100 && i.naturalHeight > 100
                              && i.getBoundingClientRect().width > 100).length,
    fetched: performance.getEntriesByType('resource').map(e => e.name),
  };
})()"""


def scenario(args, checks):
    checks.require(headless_chromium.executable() is not None, "Debian's chromium is installed",
                   "scripts/setup-deps installs it")
    folder = tempfile.mkdtemp(prefix="redeze-e2e-evaluation-")
    try:
        follower = os.path.join(REPO, "examples", "python", "wall_follower.py")
        environment = dict(os.environ, REDEZE_BUILD_DIR=args.build_dir, PYTHONDONTWRITEBYTECODE="1")
        result = subprocess.run(
            ["/usr/bin/python3", "-B", os.path.join(REPO, "scripts", "evaluate"), "--no-progress",
             "--track", "default,technical", "--vary", "none,race-day", "--trials", "4", "--laps", "1",
             "--report", "report.html", "-o", "results.csv"]
            + sum((["--autopilot", a] for a in e2e_entrants(args.build_dir, follower)), []),
            cwd=folder, env=environment, capture_output=True, text=True, timeout=600)
        checks.require(result.returncode == 0, "scripts/evaluate ran", result.stderr[-500:])
        checks.note(result.stdout.strip().splitlines()[-3])
        report = os.path.join(folder, "report.html")

        with headless_chromium.Chromium(width=1400, height=1300) as browser:
            browser.open("file://" + report)
            seen = browser.evaluate(CHECKS_JS)
            checks.check(seen["rows"] == 6, "the ranking table has a row per autopilot", "%r" % seen["names"])
            checks.check(seen["names"][-1] == "broken", "the failing autopilot ranks last", "%r" % seen["names"])
            checks.check(seen["failures"] and all("unknown gain(s)" in f for f in seen["failures"]),
                         "the failed trials' table shows their error", "%r" % seen["failures"][:1])
            checks.check(seen["images"] >= 5 and seen["drawn"] == seen["images"],
                         "every picture is decoded and drawn", "%d of %d" % (seen["drawn"], seen["images"]))
            checks.check(not seen["fetched"], "the page fetched nothing (its pictures are embedded)",
                         "%r" % seen["fetched"][:3])
            checks.check(not browser.errors, "no console errors", "%r" % browser.errors[:3])
            shot = os.path.join(folder, "report.png")
            browser.screenshot(shot)
        checks.check(os.path.getsize(shot) > 10000, "a screenshot of the report", shot)
        kept = os.path.join(args.build_dir, "e2e", "evaluation_report.png")
        os.makedirs(os.path.dirname(kept), exist_ok=True)
        shutil.copyfile(shot, kept)
        checks.note("saved " + kept)
        if os.environ.get("REDEZE_UPDATE_DOCS") == "1":
            shutil.copyfile(shot, DOCS_SCREENSHOT)
            checks.note("saved " + DOCS_SCREENSHOT)
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)


def e2e_entrants(build, follower):
    plugin = os.path.join(build, "examples", "libredeze_example_autopilot.so")
    return ["basic", f"example-careful={plugin}@top_speed=6500,corner_speed=2600",
            f"example-slow={plugin}@top_speed=6000,corner_speed=2200",
            f"wall-follower={follower}:WallFollower", f"tuned-wall-follower={follower}:TunedWallFollower",
            f"broken={follower}:WallFollower@bogus=1"]


if __name__ == "__main__":
    e2e.run_main("e2e evaluation report", __doc__, scenario)
