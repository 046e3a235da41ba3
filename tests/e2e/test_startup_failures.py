#!/usr/bin/env python3
"""Start-up failures of the real program: no archive in the working folder,
and an archive without the settings file. Both stop start-up with
"Init failed!", an empty line and exit code 1. The OpenGL device needs a
display, so the program runs under Xvfb here too."""

import os
import re
import sys
import tempfile
import zipfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import redeze_e2e as e2e  # noqa: E402


# Lines that the application itself writes during start-up; everything else
# on stdout comes from the engine's log.
APP_PREFIXES = ("load pak", "load settings", "joystick:", "Joystick", "Init failed!")


def app_text(stdout):
    """stdout from the application's first line on ("load pak ..."); the
    engine's banner lines before it are dropped."""
    start = stdout.find("load pak ...")
    return None if start < 0 else stdout[start:]


def check_missing_archive(args, checks):
    with e2e.Session(args, "no-archive", archive=None, start=False) as s:
        code = s.program.start().wait_exit(timeout=e2e.START_TIMEOUT)
        out = s.program.stdout()
        checks.note("stdout: %r" % out)
        checks.require(code is not None, "without sim.pk3 the program ends by itself")
        checks.check(code == 1, "without sim.pk3: exit code 1", "exit code %s" % code)
        text = app_text(out)
        checks.require(text is not None, "without sim.pk3: 'load pak ...' is written")
        at = out.find("load pak ...")
        checks.check(at == 0 or out[at - 1] == "\n", "without sim.pk3: 'load pak ...' starts a line")
        # "load pak ..." has no line end, so "Init failed!" follows on the same
        # line; the engine may put its own complaint about the archive in
        # between, which then brings its own line end.
        m = re.fullmatch(r"load pak \.\.\.(?P<engine>(?:[^\n]*\n)*?)Init failed!\n\n", text)
        checks.check(m is not None,
                     "without sim.pk3: stdout ends 'load pak ...' + 'Init failed!' + empty line", repr(text))
        if m:
            engine = m.group("engine")
            checks.check(not any(line.startswith(APP_PREFIXES) or "[OK]" in line
                                 for line in engine.split("\n")),
                         "without sim.pk3: nothing of the application between 'load pak ...' and 'Init failed!'",
                         "same line" if not engine else "engine text in between: %r" % engine)
        checks.check("load settings" not in out, "without sim.pk3: settings are not read")
        checks.check(not os.path.exists(s.telemetry_path()), "without sim.pk3: no telemetry file is created")


def check_missing_settings(args, checks):
    # The archive's members minus the settings file, written with zipfile.
    source = os.path.join(args.build_dir, "sim.pk3")
    folder = tempfile.mkdtemp(prefix="redeze-e2e-archive-")
    archive = os.path.join(folder, "sim.pk3")
    try:
        with zipfile.ZipFile(source) as src, zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as dst:
            names = [i.filename for i in src.infolist()]
            checks.require(any(n.lower() == "kaz.xml" for n in names), "the built archive holds kaz.xml",
                           repr(names))
            for info in src.infolist():
                if info.filename.lower() != "kaz.xml":
                    dst.writestr(info, src.read(info))
        with e2e.Session(args, "no-settings", archive=archive, start=False) as s:
            code = s.program.start().wait_exit(timeout=e2e.START_TIMEOUT)
            out = s.program.stdout()
            checks.note("stdout: %r" % out)
            checks.require(code is not None, "without kaz.xml the program ends by itself")
            checks.check(code == 1, "without kaz.xml: exit code 1", "exit code %s" % code)
            text = app_text(out)
            checks.check(text is not None and text.startswith("load pak ... [OK]\nload settings ...\n"),
                         "without kaz.xml: the archive mounts, then 'load settings ...'", repr(text))
            checks.check(out.endswith("load settings ...\nInit failed!\n\n"),
                         "without kaz.xml: 'Init failed!' and an empty line follow 'load settings ...'",
                         repr(out[-60:]))
            checks.check("load settings ... [OK]" not in out, "without kaz.xml: no 'load settings ... [OK]'")
            checks.check("Joystick" not in out, "without kaz.xml: start-up stops before the joysticks")
    finally:
        try:
            os.remove(archive)
        except OSError:
            pass
        os.rmdir(folder)


def scenario(args, checks):
    check_missing_archive(args, checks)
    check_missing_settings(args, checks)


if __name__ == "__main__":
    e2e.run_main("e2e start-up failures", __doc__, scenario)
