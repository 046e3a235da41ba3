"""Debian's Chromium without a window, driven over the DevTools protocol on
a pipe (--remote-debugging-pipe: commands as JSON on file descriptor 3,
answers and events on 4, each message ended by a NUL byte), for tests of
pages the project writes. Standard library only.

The browser is kept off every network: the flags below stop its background
fetches (component updates, sync, QUIC probes), it gets a new empty
profile, and a test opens only file:// pages; --no-sandbox is added only
when running as root, where Chromium refuses to start without it.
"""

import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"]


def executable():
    """Chromium's program (Debian's chromium), or None when it is not installed."""
    return shutil.which("chromium") or shutil.which("chromium-browser")


class Chromium:
    """One headless browser with one page; console errors and exceptions of
    the page are collected in .errors."""

    def __init__(self, width=1400, height=1800, timeout=60.0):
        self.timeout = timeout
        self.profile = tempfile.mkdtemp(prefix="redeze-chromium-")
        commands_r, self._commands = os.pipe()
        self._answers, answers_w = os.pipe()
        flags = FLAGS + [f"--user-data-dir={self.profile}", "--remote-debugging-pipe",
                         f"--window-size={width},{height}"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")

        def pass_pipes():
            os.dup2(commands_r, 3)
            os.dup2(answers_w, 4)

        self.process = subprocess.Popen([executable()] + flags + ["about:blank"], preexec_fn=pass_pipes,
                                        pass_fds=(3, 4), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
        os.close(commands_r)
        os.close(answers_w)
        self._next_id = 0
        self._lock = threading.Condition()
        self._replies = {}
        self.events = []
        self.errors = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.call(f"{domain}.enable", session=self.session)

    def _read(self):
        buffer = b""
        while True:
            chunk = os.read(self._answers, 65536)
            if not chunk:
                break
            buffer += chunk
            while b"\0" in buffer:
                message, buffer = buffer.split(b"\0", 1)
                self._receive(json.loads(message))
        with self._lock:
            self._lock.notify_all()

    def _receive(self, message):
        with self._lock:
            if "id" in message:
                self._replies[message["id"]] = message
            else:
                self.events.append(message)
                method, params = message.get("method"), message.get("params", {})
                if method == "Runtime.exceptionThrown":
                    self.errors.append("exception: " + json.dumps(params.get("exceptionDetails", {}))[:300])
                elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                    self.errors.append("console: " + json.dumps(params.get("args", []))[:300])
                elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
                    self.errors.append("log: " + params["entry"].get("text", "")[:300])
            self._lock.notify_all()

    def call(self, method, session=None, **params):
        """Sends a command and waits for its result; RuntimeError for an error answer."""
        with self._lock:
            self._next_id += 1
            number = self._next_id
        message = {"id": number, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self._commands, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + self.timeout
        with self._lock:
            while number not in self._replies:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise RuntimeError(f"no answer to {method} from Chromium")
                self._lock.wait(0.1)
            reply = self._replies.pop(number)
        if "error" in reply:
            raise RuntimeError(f"{method}: {reply['error']}")
        return reply.get("result", {})

    def page(self, method, **params):
        return self.call(method, session=self.session, **params)

    def open(self, url):
        """Navigates the page and waits for its load event."""
        with self._lock:
            seen = len(self.events)
        self.page("Page.navigate", url=url)
        deadline = time.monotonic() + self.timeout
        with self._lock:
            while not any(e.get("method") == "Page.loadEventFired" for e in self.events[seen:]):
                if time.monotonic() > deadline:
                    raise RuntimeError(f"{url} did not finish loading")
                self._lock.wait(0.1)

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page."""
        result = self.page("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def screenshot(self, path, height=None):
        """A PNG of the page's top (or of its first `height` CSS pixels)."""
        import base64

        params = {"format": "png"}
        if height:
            width = self.evaluate("document.documentElement.scrollWidth")
            params["clip"] = {"x": 0, "y": 0, "width": width, "height": height, "scale": 1}
            params["captureBeyondViewport"] = True
        with open(path, "wb") as f:
            f.write(base64.b64decode(self.page("Page.captureScreenshot", **params)["data"]))

    def close(self):
        try:
            self.call("Browser.close")
        except RuntimeError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._commands)
        os.close(self._answers)
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
