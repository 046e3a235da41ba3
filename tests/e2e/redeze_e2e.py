"""Shared machinery of the end-to-end tests: a virtual X display (Xvfb), the
real program in a scratch folder, its window, keys and mouse, screenshots
and the telemetry file.

Standard library only; the X tools come from Debian packages (xvfb, xdotool,
imagemagick, x11-utils, see scripts/setup-deps). Every wait is a condition
polled until a deadline in wall-clock seconds; nothing assumes a frame rate.
"""

import argparse
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

WINDOW_WIDTH = 1800
WINDOW_HEIGHT = 1000
BACKGROUND = (200, 200, 255)

# Engine-side waits. Start-up under llvmpipe takes a few seconds; the
# deadlines are generous so that a loaded machine does not fail the tests.
START_TIMEOUT = 120.0
EXIT_TIMEOUT = 60.0

CAPTION_FPS = re.compile(r"^REDeze\[(?P<driver>[^\]]*)\] FPS: (?P<fps>-?\d+)$")
LAP_LINE = re.compile(r"^#(?P<n>\d+) (?P<time>[0-9.e+-]+) \((?P<best>[0-9.e+-]+)\)$")

# One telemetry line: two unsigned integers and nine fixed-point values with
# six decimals, each field closed by ';', then CR LF.
_UINT = rb"(?:0|[1-9][0-9]*)"
_FIXED = rb"-?[0-9]+\.[0-9]{6}"
TELEMETRY_LINE = re.compile(rb"^" + _UINT + rb";" + _UINT + rb";(?:" + _FIXED + rb";){9}\r\n$")


def _die_with_parent():
    """Runs in a child between fork and exec: the kernel kills the child
    when the test process dies, even by SIGKILL (a CTest timeout), so no
    Xvfb or simulator is left behind."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


class TestFailure(Exception):
    """A check failed; the message says what was expected and what was seen."""


class Checks:
    """Prints every check with its outcome and remembers failures."""

    def __init__(self, name):
        self.name = name
        self.failures = []
        self.passed = 0

    def check(self, condition, what, detail=""):
        text = what if not detail else "%s (%s)" % (what, detail)
        if condition:
            self.passed += 1
            print("PASS: " + text, flush=True)
        else:
            self.failures.append(text)
            print("FAIL: " + text, flush=True)
        return bool(condition)

    def require(self, condition, what, detail=""):
        """A check whose failure makes the rest of the scenario meaningless."""
        if not self.check(condition, what, detail):
            raise TestFailure(what if not detail else "%s (%s)" % (what, detail))

    def note(self, text):
        print("      " + text, flush=True)

    def finish(self):
        if self.failures:
            print("%s: FAILED, %d check(s) failed, %d passed:" % (self.name, len(self.failures), self.passed))
            for f in self.failures:
                print("  - " + f)
            return 1
        print("%s: passed (%d checks)" % (self.name, self.passed))
        return 0


def parse_args(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--build-dir", required=True, help="build folder holding redeze and sim.pk3")
    parser.add_argument("--close-tool", default=None,
                        help="x11_close_window helper (default: <build-dir>/x11_close_window)")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder and all screenshots")
    args = parser.parse_args()
    args.build_dir = os.path.abspath(args.build_dir)
    if args.close_tool is None:
        args.close_tool = os.path.join(args.build_dir, "x11_close_window")
    return args


def wait_until(predicate, timeout, what, interval=0.05):
    """Polls predicate until it returns a true value; returns that value.
    Raises TestFailure naming what was awaited when the deadline passes."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TestFailure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def run_main(name, description, scenario):
    """Entry point of a test script: runs scenario(args, checks), prints the
    summary and exits 0 on success, 1 on failure."""
    args = parse_args(description)
    # A polite stop (SIGTERM) unwinds through the sessions' clean-up.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    checks = Checks(name)
    started = time.monotonic()
    try:
        scenario(args, checks)
    except TestFailure as e:
        if not checks.failures or checks.failures[-1] != str(e):
            checks.failures.append(str(e))
            print("FAIL: " + str(e), flush=True)
    except Exception as e:  # an error in the harness itself is a failure too
        import traceback
        traceback.print_exc()
        checks.failures.append("harness error: %r" % (e,))
    print("%s: %.1f s wall time" % (name, time.monotonic() - started))
    sys.exit(checks.finish())


# --------------------------------------------------------------------------
# Virtual display


class Xvfb:
    """An Xvfb server on the first free display number from 90 on."""

    def __init__(self, width=1920, height=1080):
        self.width = width
        self.height = height
        self.process = None
        self.display = None

    def start(self, timeout=30.0):
        for number in range(90, 600):
            if os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists("/tmp/.X%d-lock" % number):
                continue
            process = subprocess.Popen(
                ["Xvfb", ":%d" % number, "-screen", "0", "%dx%dx24" % (self.width, self.height),
                 "-nolisten", "tcp", "-noreset"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent)
            socket = "/tmp/.X11-unix/X%d" % number
            deadline = time.monotonic() + timeout
            while process.poll() is None and not os.path.exists(socket) and time.monotonic() < deadline:
                time.sleep(0.05)
            if process.poll() is None and os.path.exists(socket):
                self.process = process
                self.display = ":%d" % number
                # The socket exists slightly before the server accepts; a
                # trivial client confirms it answers.
                wait_until(lambda: subprocess.run(["xdpyinfo"], env=self.env(), stdout=subprocess.DEVNULL,
                                                  stderr=subprocess.DEVNULL).returncode == 0,
                           timeout, "Xvfb on %s to answer" % self.display)
                return self
            # Lost a race for this number (or Xvfb failed): try the next one.
            if process.poll() is None:
                process.kill()
            process.wait()
        raise TestFailure("could not start Xvfb on any display number")

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        # Mesa's software renderer: the same pictures on every machine.
        env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def stop(self):
        if self.process is not None:
            if self.process.poll() is None:
                self.process.terminate()
                try:
                    self.process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
            self.process = None


# --------------------------------------------------------------------------
# The program


class Program:
    """The simulator running in a working folder, stdout read by a thread."""

    def __init__(self, executable, workdir, env, arguments=()):
        self.executable = executable
        self.workdir = workdir
        self.env = env
        self.arguments = list(arguments)
        self.process = None
        self._out = bytearray()
        self._err = bytearray()
        self._lock = threading.Lock()
        self._threads = []

    def start(self):
        self.process = subprocess.Popen([self.executable] + self.arguments, cwd=self.workdir, env=self.env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, preexec_fn=_die_with_parent)
        for stream, buffer in ((self.process.stdout, self._out), (self.process.stderr, self._err)):
            thread = threading.Thread(target=self._pump, args=(stream, buffer), daemon=True)
            thread.start()
            self._threads.append(thread)
        return self

    def _pump(self, stream, buffer):
        fd = stream.fileno()
        while True:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            with self._lock:
                buffer.extend(chunk)

    def stdout(self):
        with self._lock:
            return bytes(self._out).decode("utf-8", "replace")

    def stderr(self):
        with self._lock:
            return bytes(self._err).decode("utf-8", "replace")

    def stdout_lines(self):
        """Complete lines written so far (a trailing partial line is left out)."""
        text = self.stdout()
        return text.split("\n")[:-1]

    def lap_lines(self):
        return [line for line in self.stdout_lines() if line.startswith("#")]

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_exit(self, timeout=EXIT_TIMEOUT):
        """Exit code, or None when the program did not end in time."""
        try:
            code = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        for thread in self._threads:
            thread.join(timeout=10)
        return code

    def kill(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for thread in self._threads:
            thread.join(timeout=10)


class Caption_spy:
    """Counts the program's caption refreshes (every 60 drawn frames,
    app/Capp_step.cpp): `xprop -spy` prints the caption at each change of its
    property, and setting the same text again is a change too, so each line
    after the first is one refresh. The frames' witness where no telemetry
    file grows (a replay writes none)."""

    def __init__(self, env, window):
        self.process = subprocess.Popen(["xprop", "-spy", "-id", window, "WM_NAME"], env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent)
        self.lines = 0
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._count, daemon=True)
        self._thread.start()
        # The first line is the caption as it stands, not a refresh.
        wait_until(lambda: self.count() >= 1 or self.process.poll() is not None, 30, "xprop's first caption line")

    def _count(self):
        for _ in self.process.stdout:
            with self._lock:
                self.lines += 1

    def count(self):
        with self._lock:
            return self.lines

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self._thread.join(timeout=10)


# --------------------------------------------------------------------------
# Pictures


class Image:
    """An RGB picture read from a binary PPM (P6, 8 bits per channel)."""

    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self.data = data

    @staticmethod
    def from_ppm(blob):
        fields = []
        pos = 0
        while len(fields) < 4:
            while blob[pos:pos + 1].isspace():
                pos += 1
            if blob[pos:pos + 1] == b"#":
                pos = blob.index(b"\n", pos) + 1
                continue
            end = pos
            while not blob[end:end + 1].isspace():
                end += 1
            fields.append(blob[pos:end])
            pos = end
        pos += 1  # the single white-space byte before the raster
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise TestFailure("unexpected picture format %r" % (fields,))
        width, height = int(fields[1]), int(fields[2])
        data = blob[pos:pos + width * height * 3]
        if len(data) != width * height * 3:
            raise TestFailure("truncated picture")
        return Image(width, height, data)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.data[i], self.data[i + 1], self.data[i + 2]

    def pixels(self, x0, y0, x1, y1):
        """(x, y, (r, g, b)) for x0 <= x < x1, y0 <= y < y1."""
        d = self.data
        w = self.width
        for y in range(max(0, y0), min(self.height, y1)):
            row = y * w * 3
            for x in range(max(0, x0), min(w, x1)):
                i = row + x * 3
                yield x, y, (d[i], d[i + 1], d[i + 2])

    def count(self, x0, y0, x1, y1, predicate):
        return sum(1 for _, _, c in self.pixels(x0, y0, x1, y1) if predicate(c))

    def where(self, x0, y0, x1, y1, predicate):
        return [(x, y) for x, y, c in self.pixels(x0, y0, x1, y1) if predicate(c)]

    def save_png(self, path):
        header = b"P6\n%d %d\n255\n" % (self.width, self.height)
        subprocess.run(["convert", "ppm:-", "png:" + path], input=header + self.data, check=True)


# Colour classes used by the tests.
def is_background(c):
    return c == BACKGROUND


def is_red(c):
    r, g, b = c
    return r >= 180 and g <= 90 and b <= 90


def is_green_fill(c):
    r, g, b = c
    return g >= 150 and r <= g - 40 and b <= g - 40


def is_white(c):
    r, g, b = c
    return r >= 235 and g >= 235 and b >= 235


def is_dark(c):
    r, g, b = c
    return r + g + b <= 150


def is_grey(c):
    """Neutral grey of the concrete floor, clearly not the blue-ish background."""
    r, g, b = c
    return 60 <= r <= 235 and max(r, g, b) - min(r, g, b) <= 30


def differing_pixels(a, b, x0=0, y0=0, x1=None, y1=None):
    x1 = a.width if x1 is None else x1
    y1 = a.height if y1 is None else y1
    n = 0
    for y in range(y0, y1):
        start = (y * a.width + x0) * 3
        end = (y * a.width + x1) * 3
        if a.data[start:end] == b.data[start:end]:
            continue
        ra, rb = a.data, b.data
        for i in range(start, end, 3):
            if ra[i:i + 3] != rb[i:i + 3]:
                n += 1
    return n


# --------------------------------------------------------------------------
# A whole session: display, scratch folder, program, window


class Session:
    """Xvfb + scratch folder with the archive + the program + its window.

    Use as a context manager: whatever happens, the program and Xvfb are
    killed on exit. On failure the stdout, telemetry and screenshots are
    kept in <build>/e2e-artifacts/<name>/ for inspection."""

    def __init__(self, args, name, archive="copy", extra_files=None, start=True, arguments=()):
        self.args = args
        self.name = name
        self.arguments = arguments
        self.archive = archive
        self.extra_files = extra_files or {}
        self.start_program = start
        self.xvfb = Xvfb()
        self.program = None
        self.window = None
        self.workdir = None
        self.artifacts = os.path.join(args.build_dir, "e2e-artifacts", name)
        self.shots = []
        self.caption_spy = None

    # -- set-up and tear-down

    def __enter__(self):
        executable = os.path.join(self.args.build_dir, "redeze")
        if not os.access(executable, os.X_OK):
            raise TestFailure("program not built: %s" % executable)
        shutil.rmtree(self.artifacts, ignore_errors=True)  # left by an earlier run
        self.workdir = tempfile.mkdtemp(prefix="redeze-e2e-%s-" % self.name)
        if self.archive == "copy":
            archive = os.path.join(self.args.build_dir, "sim.pk3")
            if not os.path.isfile(archive):
                raise TestFailure("archive not built: %s" % archive)
            shutil.copyfile(archive, os.path.join(self.workdir, "sim.pk3"))
        elif self.archive is not None:
            shutil.copyfile(self.archive, os.path.join(self.workdir, "sim.pk3"))
        for file_name, content in self.extra_files.items():
            with open(os.path.join(self.workdir, file_name), "wb") as f:
                f.write(content)
        self.xvfb.start()
        self.program = Program(executable, self.workdir, self.xvfb.env(), self.arguments)
        if self.start_program:
            self.program.start()
        return self

    def __exit__(self, exc_type, exc, tb):
        try:
            if self.caption_spy is not None:
                self.caption_spy.stop()
            if self.program is not None:
                self.program.kill()
        finally:
            self.xvfb.stop()
        try:
            if exc_type is not None or self.args.keep:
                self._keep_artifacts()
        finally:
            if not self.args.keep and self.workdir:
                shutil.rmtree(self.workdir, ignore_errors=True)
        return False

    def _keep_artifacts(self):
        os.makedirs(self.artifacts, exist_ok=True)
        if self.program is not None and self.program.process is not None:
            with open(os.path.join(self.artifacts, "stdout.txt"), "w") as f:
                f.write(self.program.stdout())
            with open(os.path.join(self.artifacts, "stderr.txt"), "w") as f:
                f.write(self.program.stderr())
        telemetry = self.telemetry_path()
        if telemetry and os.path.isfile(telemetry):
            shutil.copyfile(telemetry, os.path.join(self.artifacts, "telemetry_file.csv"))
        for label, image in self.shots:
            try:
                image.save_png(os.path.join(self.artifacts, label + ".png"))
            except (subprocess.CalledProcessError, OSError):
                pass
        print("      artifacts kept in " + self.artifacts, flush=True)

    # -- X helpers

    def x(self, *command, check=True, capture=True, timeout=60):
        result = subprocess.run(list(command), env=self.xvfb.env(), timeout=timeout,
                                stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        if check and result.returncode != 0:
            raise TestFailure("%s failed (%d): %s" % (" ".join(command), result.returncode,
                                                     result.stderr.decode(errors="replace").strip()))
        return result

    def find_window(self, timeout=START_TIMEOUT):
        """Waits for the program's top-level window (caption starting with
        REDeze) and remembers its id."""
        def look():
            if not self.program.running():
                raise TestFailure("program ended before its window appeared (exit code %s); stdout:\n%s"
                                  % (self.program.process.returncode, self.program.stdout()))
            r = self.x("xdotool", "search", "--name", "^REDeze", check=False)
            ids = r.stdout.decode().split()
            return ids[0] if ids else None
        self.window = wait_until(look, timeout, "the program's window")
        return self.window

    def caption(self):
        r = self.x("xdotool", "getwindowname", self.window, check=False)
        return r.stdout.decode("utf-8", "replace").rstrip("\n") if r.returncode == 0 else None

    def wait_fps_caption(self, timeout=START_TIMEOUT):
        """Waits for the caption that the frame loop sets every 60 frames."""
        def look():
            if not self.program.running():
                raise TestFailure("program ended while waiting for its caption; stdout:\n%s"
                                  % self.program.stdout())
            text = self.caption()
            return CAPTION_FPS.match(text) if text else None
        return wait_until(look, timeout, "the caption 'REDeze[<driver>] FPS: <n>'", interval=0.1)

    def geometry(self):
        r = self.x("xwininfo", "-id", self.window)
        text = r.stdout.decode()
        values = {}
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            m = re.search(r"^\s*%s:\s*(-?\d+)" % re.escape(key), text, re.M)
            values[key] = int(m.group(1)) if m else None
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
                values["Width"], values["Height"])

    def focus(self):
        # No window manager under Xvfb: the focus is set directly, and the
        # pointer is put inside the window as well, so that a focus that
        # follows the pointer also lands here.
        # (xdotool's own --sync waits for a focus change, which never comes
        # when the window already has the focus, so the focus is polled.)
        x, y, w, h = self.geometry()
        px, py = self.pointer()
        if not (x <= px < x + w and y <= py < y + h):
            self.x("xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2))

        def focused():
            r = self.x("xdotool", "getwindowfocus", check=False)
            return r.returncode == 0 and r.stdout.decode().strip() == self.window
        if not focused():
            self.x("xdotool", "windowfocus", self.window)
            wait_until(focused, 30, "the keyboard focus on the window")

    def pointer(self):
        r = self.x("xdotool", "getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in r.stdout.decode().split() if "=" in line)
        return int(values["X"]), int(values["Y"])

    def key(self, name):
        """Presses and releases a key through XTEST, as a keyboard does: the
        event goes to the focused window like a real key press."""
        self.focus()
        self.x("xdotool", "key", name)

    def mouse_move(self, wx, wy):
        x, y, _, _ = self.geometry()
        self.x("xdotool", "mousemove", "--sync", str(x + wx), str(y + wy))

    def drag(self, start, end):
        """Left-button drag in window pixels. The engine's orbit camera takes
        the position at which it first sees the button down as the start of
        the drag, so frames must pass between press, move and release."""
        self.mouse_move(*start)
        self.wait_frames()
        self.x("xdotool", "mousedown", "1")
        self.wait_frames()
        self.mouse_move(*end)
        self.wait_frames()
        self.x("xdotool", "mouseup", "1")
        self.wait_frames()

    def level_overview(self, timeout=60.0):
        """Drags the overview camera from its first picture (the track seen
        from 58 degrees above, display/Capp_cameras.cpp) to just below level
        (73 px upwards at 0.8 degrees per pixel): the floor is then seen
        edge-on from underneath and not drawn, so the window below the
        horizon shows only the background colour, but for the nearest walls
        reaching a few pixels under it, and the walls are a thin band at the
        horizon. The cheapest picture for the software renderer, with
        background behind the overlay. Returns the screenshot."""
        self.drag((900, 600), (900, 527))
        x0, y0, x1, y1 = 0, WINDOW_HEIGHT // 2 + 40, WINDOW_WIDTH, WINDOW_HEIGHT

        def level(image):
            return image.count(x0, y0, x1, y1, is_background) >= 0.999 * (x1 - x0) * (y1 - y0)
        return self.wait_screenshot(level, timeout, "the overview level with the floor after the drag",
                                    label="level")

    def close(self, tool=None):
        """Sends WM_DELETE_WINDOW, as a window manager's close button does."""
        tool = tool or self.args.close_tool
        if not os.access(tool, os.X_OK):
            raise TestFailure("close tool not built: %s (build the x11_close_window target)" % tool)
        self.x(tool, self.window)

    def screenshot(self, label=None):
        r = self.x("import", "-window", self.window, "-depth", "8", "ppm:-")
        image = Image.from_ppm(r.stdout)
        if label:
            self.shots.append((label, image))
        return image

    def wait_screenshot(self, predicate, timeout, what, label=None):
        """Takes screenshots until predicate(image) holds; returns the image."""
        holder = {}

        def look():
            if not self.program.running():
                raise TestFailure("program ended while waiting for %s" % what)
            image = self.screenshot()
            holder["last"] = image
            return image if predicate(image) else None
        try:
            image = wait_until(look, timeout, what, interval=0.1)
        except TestFailure:
            if "last" in holder and label:
                self.shots.append((label + "-last", holder["last"]))
            raise
        if label:
            self.shots.append((label, image))
        return image

    # -- telemetry

    def telemetry_path(self):
        return os.path.join(self.workdir, "telemetry_file.csv") if self.workdir else None

    def telemetry_size(self):
        try:
            return os.path.getsize(self.telemetry_path())
        except OSError:
            return -1

    def replaying(self):
        """Whether the program plays a recorded run (--replay): it writes no telemetry."""
        return any(a == "--replay" or a.startswith("--replay=") for a in self.arguments)

    def wait_frames(self, growths=2, timeout=60.0):
        """Returns once frames have surely run since the call: the telemetry
        file grows by whole stdio buffers (4 KiB on the usual file systems,
        about 40 frames of ~100 bytes), so two growths seen after the call
        mean that at least one buffer was filled by frames that started
        after it, and input sent before the call has been handled. A replay
        writes no telemetry: there two caption refreshes (Caption_spy) say
        the same of 60 drawn frames."""
        if self.replaying():
            return self.wait_caption_refreshes(growths, timeout)
        seen = [self.telemetry_size(), 0]

        def grown():
            if not self.program.running():
                raise TestFailure("program ended while waiting for frames")
            size = self.telemetry_size()
            if size != seen[0]:
                seen[0] = size
                seen[1] += 1
            return seen[1] >= growths
        wait_until(grown, timeout, "the telemetry file to grow (frames to pass)", interval=0.01)

    def wait_caption_refreshes(self, refreshes=2, timeout=60.0):
        """Returns once the caption was refreshed `refreshes` times after the
        call (the first refresh may count frames drawn before it)."""
        if self.window is None:
            self.find_window()
        if self.caption_spy is None:
            self.caption_spy = Caption_spy(self.xvfb.env(), self.window)
        wanted = self.caption_spy.count() + refreshes

        def refreshed():
            if not self.program.running():
                raise TestFailure("program ended while waiting for frames")
            if self.caption_spy.process.poll() is not None:
                raise TestFailure("xprop -spy ended while waiting for the caption's refreshes")
            return self.caption_spy.count() >= wanted
        wait_until(refreshed, timeout, "%d refreshes of the caption (frames to pass)" % refreshes, interval=0.01)

    def telemetry_records(self):
        """The complete lines flushed so far, parsed (see parse_telemetry)."""
        try:
            with open(self.telemetry_path(), "rb") as f:
                blob = f.read()
        except OSError:
            return []
        end = blob.rfind(b"\r\n")
        if end < 0:
            return []
        records, _ = parse_telemetry(blob[:end + 2])
        return records


def parse_telemetry(blob):
    """Splits a telemetry file. Returns (records, malformed) where records
    are tuples (laps, time_ms, speed, accel, lateral, throttle, steering,
    left, right, front, top) with the fixed-point fields as their text and
    as float, and malformed the list of (line number, bytes) that do not
    have the exact format."""
    records = []
    malformed = []
    pos = 0
    number = 0
    while pos < len(blob):
        end = blob.find(b"\r\n", pos)
        line = blob[pos:] if end < 0 else blob[pos:end + 2]
        pos = len(blob) if end < 0 else end + 2
        number += 1
        if not TELEMETRY_LINE.match(line):
            malformed.append((number, line[:200]))
            continue
        fields = line[:-3].split(b";")
        records.append(TelemetryRecord(fields))
    return records, malformed


class TelemetryRecord:
    __slots__ = ("laps", "time_ms", "text", "speed", "accel", "lateral", "throttle", "steering",
                 "left", "right", "front", "top")

    def __init__(self, fields):
        self.laps = int(fields[0])
        self.time_ms = int(fields[1])
        self.text = [f.decode() for f in fields]
        values = [float(f) for f in fields[2:]]
        (self.speed, self.accel, self.lateral, self.throttle, self.steering,
         self.left, self.right, self.front, self.top) = values
