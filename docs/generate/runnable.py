"""The manual's runnable code blocks, run as a reader runs them: in a scratch
folder that looks like the top of the tree (scratch.py), each page's
blocks in order in one folder, each with a deadline.

A block is marked by an HTML comment on the line before its fence:

    <!-- run -->                       run it (sh/bash: bash -e; python:
                                       /usr/bin/python3 with build/python on
                                       its path); it must exit with 0
    <!-- run: timeout=120 expect="valid laps: 3 of 3" -->
                                       a deadline other than DEFAULT_TIMEOUT
                                       seconds; text the output must hold
                                       (repeatable); exit=N for another code
    <!-- run: stop-after=1 started="TEXT" -->
                                       a program that runs until stopped (the
                                       window): Ctrl+C (SIGINT) 1 s after its
                                       output first holds TEXT (without
                                       started=: 1 s after it was started),
                                       and then exit 0 as a reader's Ctrl+C
                                       gives
    <!-- file: my_autopilot.cpp -->    write the block to that file in the
                                       page's folder, for the blocks after it

Blocks that need a display get the one Xvfb the run starts (DISPLAY).
"""

import os
import pty
import re
import shlex
import signal
import subprocess
import threading
import time
from dataclasses import dataclass, field

from generate import scratch

DEFAULT_TIMEOUT = 30
# Blocks that start scripts/run or scripts/video take turns: those configure
# and build in build/ before they open the window, and two builds at once in
# one folder would trip over each other.
_BUILDS = re.compile(r"\bscripts/(run|video|build)\b")
_BUILD_TURN = threading.Lock()
MARKER = re.compile(r"^<!-- (run|file)(?::\s*(.*?))?\s*-->\s*$")
FENCE = re.compile(r"^(```+|~~~+)\s*([\w+-]*)")
_SHELLS = {"sh", "bash", "shell", "console"}
_PYTHONS = {"python", "py"}


@dataclass
class Block:
    page: str
    line: int  # of the fence
    kind: str  # "run" or "file"
    language: str
    text: str
    timeout: float = DEFAULT_TIMEOUT
    expect: list = field(default_factory=list)
    exit_code: int = 0
    stop_after: float = 0
    started: str = ""
    file: str = ""

    def where(self):
        return f"{self.page}:{self.line}"


class MarkerError(Exception):
    pass


def _options(block, text):
    for word in shlex.split(text or ""):
        key, _, value = word.partition("=")
        try:
            if key == "timeout":
                block.timeout = float(value)
            elif key == "expect" and value:
                block.expect.append(value)
            elif key == "exit":
                block.exit_code = int(value)
            elif key == "stop-after":
                block.stop_after = float(value)
            elif key == "started" and value:
                block.started = value
            else:
                raise ValueError
        except ValueError:
            raise MarkerError(f"{block.where()}: run: no option {word!r} (timeout=S, expect=TEXT, exit=N, "
                              "stop-after=S, started=TEXT)") from None
    if block.started and not block.stop_after:
        raise MarkerError(f"{block.where()}: run: started= needs stop-after=")


def blocks(text, page):
    """The marked blocks of a page, in order."""
    found = []
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        fence = FENCE.match(lines[i].lstrip())
        if fence:  # a code block without a marker: a marker shown inside it is an example
            end = i + 1
            while end < len(lines) and not lines[end].lstrip().startswith(fence.group(1)):
                end += 1
            i = end + 1
            continue
        marker = MARKER.match(lines[i])
        if not marker:
            i += 1
            continue
        fence = FENCE.match(lines[i + 1]) if i + 1 < len(lines) else None
        if not fence:
            raise MarkerError(f"{page}:{i + 1}: <!-- {marker.group(1)} --> must stand on the line before a code fence")
        end = i + 2
        while end < len(lines) and not lines[end].startswith(fence.group(1)):
            end += 1
        if end == len(lines):
            raise MarkerError(f"{page}:{i + 2}: the code block never ends")
        block = Block(page, i + 2, marker.group(1), fence.group(2).lower(), "\n".join(lines[i + 2:end]) + "\n")
        if block.kind == "file":
            block.file = (marker.group(2) or "").strip()
            if block.file in ("", ".", "..") or os.path.basename(block.file) != block.file:
                raise MarkerError(f"{block.where()}: file: wants a file name of the page's folder")
        else:
            if block.language not in _SHELLS | _PYTHONS:
                raise MarkerError(f"{block.where()}: a runnable block is sh or python, not {block.language!r}")
            _options(block, marker.group(2))
        found.append(block)
        i = end + 1
    return found


def same_blocks(blocks_of_page):
    """A page's marked blocks as comparable values: kind, options and text."""
    return [(b.kind, b.file, b.language, b.timeout, tuple(b.expect), b.exit_code, b.stop_after, b.started, b.text)
            for b in blocks_of_page]


def is_subsequence(part, whole):
    """Whether every item of part is in whole, in the same order."""
    items = iter(whole)
    return all(any(item == other for other in items) for item in part)


@dataclass
class Outcome:
    block: Block
    ok: bool
    seconds: float
    message: str = ""


def _stop(process):
    """Ends the block's process group (its own session): SIGTERM, then SIGKILL."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        try:
            process.wait(timeout=5)
            return
        except subprocess.TimeoutExpired:
            continue


# The blocks' processes running now, so that a run that is stopped itself
# can stop them (stop_all()).
RUNNING = set()


def _start(command, folder, env, log, terminal):
    """Starts a block in a session of its own, its output into log; with
    terminal, through a pseudo-terminal, as a reader's terminal shows it: a
    program's output then comes line by line, not when its buffer fills."""
    if not terminal:
        process = subprocess.Popen(command, cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        RUNNING.add(process)
        return process, None
    master, slave = pty.openpty()
    try:
        process = subprocess.Popen(command, cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=slave,
                                   stderr=slave, start_new_session=True)
    finally:
        os.close(slave)
    RUNNING.add(process)

    def copy():
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # EIO: every writer has closed the terminal
                break
            if not chunk:
                break
            log.write(chunk)
            log.flush()
        os.close(master)

    copier = threading.Thread(target=copy, daemon=True)
    copier.start()
    return process, copier


def _finish_copy(copier):
    if copier is not None:
        copier.join(timeout=10)


def stop_all():
    """Ends every block still running (a run that is itself stopped)."""
    for process in list(RUNNING):
        _stop(process)


def _stop_when_started(process, block, log_path, start):
    """Ctrl+C (SIGINT to the block's processes) stop_after seconds after the
    output first holds block.started (or after the start); False when the
    block ended by itself first."""
    since = None if block.started else start
    while time.monotonic() - start < block.timeout:
        if process.poll() is not None:
            return False
        if since is None:
            with open(log_path, "rb") as log:
                if block.started.encode() in log.read():
                    since = time.monotonic()
        if since is not None and time.monotonic() - since >= block.stop_after:
            os.killpg(process.pid, signal.SIGINT)  # Ctrl+C
            return True
        time.sleep(0.1)
    return False


def run_block(block, folder, env):
    """Runs one block in folder; its Outcome."""
    if block.language in _PYTHONS:
        command = ["/usr/bin/python3", "-c", block.text]
        env = dict(env, PYTHONPATH=os.path.join(folder, "build", "python"))
    else:
        command = ["bash", "-e", "-o", "pipefail", "-c", block.text]
    start = time.monotonic()
    log_path = os.path.join(folder, f".block-{block.line}.log")
    with open(log_path, "w+b") as log:
        process, copier = _start(command, folder, env, log, terminal=bool(block.stop_after))
        stopped = False
        try:
            if block.stop_after:
                stopped = _stop_when_started(process, block, log_path, start)
            code = process.wait(timeout=max(1.0, block.timeout - (time.monotonic() - start)))
        except subprocess.TimeoutExpired:
            _stop(process)
            _finish_copy(copier)
            log.seek(0)
            return Outcome(block, False, time.monotonic() - start,
                           f"still running after its deadline of {block.timeout:g} s\n" + _tail(log.read()))
        finally:
            RUNNING.discard(process)
        _finish_copy(copier)
        log.seek(0)
        output = log.read()
    seconds = time.monotonic() - start
    text = output.decode("utf-8", "replace")
    if block.stop_after and not stopped:
        return Outcome(block, False, seconds, f"ended by itself (exit {code}) before it was stopped after "
                       f"{block.stop_after:g} s\n" + _tail(output))
    if code != block.exit_code:
        return Outcome(block, False, seconds, f"exit code {code}, not {block.exit_code}\n" + _tail(output))
    for expected in block.expect:
        if expected not in text:
            return Outcome(block, False, seconds, f"the output does not hold {expected!r}\n" + _tail(output))
    return Outcome(block, True, seconds)


def _tail(output, lines=15):
    text = output.decode("utf-8", "replace").rstrip().splitlines()
    return "\n".join("    " + line for line in text[-lines:])


def run_page(page_blocks, source, build, work, display=None):
    """Runs a page's blocks in order in one scratch folder; stops at the
    first that fails. The outcomes of the blocks run."""
    folder = scratch.make(source, build, parent=work, prefix="page-")
    env = scratch.environment(folder, build)
    if display:
        env["DISPLAY"] = display
    outcomes = []
    try:
        for block in page_blocks:
            if block.kind == "file":
                with open(os.path.join(folder, block.file), "w", encoding="utf-8") as out:
                    out.write(block.text)
                continue
            if _BUILDS.search(block.text):
                with _BUILD_TURN:
                    outcome = run_block(block, folder, env)
            else:
                outcome = run_block(block, folder, env)
            outcomes.append(outcome)
            if not outcome.ok:
                break
    finally:
        scratch.remove(folder)
    return outcomes
