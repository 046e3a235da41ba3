"""A client of the simulator's remote protocol, version 1 (docs/remote/protocol.md).

Standard library only (socket, struct, json), so it runs on a car's small
computer without numpy or the compiled module:

    from redeze.remote import RemoteClient, basic_law
    with RemoteClient("unix:/tmp/redeze.sock", client="my-pilot") as link:
        for kind, message in link.messages():
            if kind == "observation":
                link.command(message, *basic_law(message.left, message.right, message.speed))

and an environment with redeze.Env's conventions over it:

    env = RemoteEnv("unix:/tmp/redeze.sock")
    obs, info = env.reset()
    obs, reward, terminated, truncated, info = env.step((steering, throttle))

Units: mm, mm/s, ms, degrees; commands in [-1, 1] (steering > 0 turns right,
throttle < 0 brakes).
"""

import collections
import json
import socket
import struct

PROTOCOL = "redeze-remote"
VERSION = 1

JOIN, WELCOME, REFUSE, RESTART, OBSERVATION, COMMAND, RESET, END, GOODBYE = range(1, 10)
_NAMES = {RESTART: "restart", OBSERVATION: "observation", END: "end", GOODBYE: "goodbye"}

# Bits of Observation.flags.
AUTOPILOT_ON, CONTACT, LAST_LAP_VALID, TIMING, CAR_CONTACT = 1, 2, 4, 8, 16

_HEADER = struct.Struct("<II")
_CAR_BLOCK = struct.Struct("<8I10f4d")
_COMMAND = struct.Struct("<IIff")
_RESTART = struct.Struct("<IIII")
_F32 = struct.Struct("<f")

_FIELDS = ("frame time_ms episode flags applied_frame laps lap_elapsed_ms contacts "
           "speed user_steering user_throttle x z heading_deg acceleration yaw_rate last_lap_s best_lap_s "
           "progress_mm lateral_mm distance_mm lap_progress_mm").split()
Observation = collections.namedtuple("Observation", _FIELDS + ["left", "right", "front", "top", "sensors"])
Observation.__doc__ = ("The input of one frame (frame, time_ms) and the state the previous frame left; "
                       "sensors: every sensor's readings by name (tuples).")
Restart = collections.namedtuple("Restart", "frame time_ms episode seed")

_FORMATS = {"f32": "f", "f64": "d", "u32": "I", "u8": "B"}


class RemoteError(RuntimeError):
    """The link failed or the simulator refused the client; the message says why."""


def parse_address(address):
    """(family, sockaddr) of "unix:PATH" or "tcp:HOST:PORT" (a ValueError otherwise)."""
    if not isinstance(address, str):
        raise ValueError("address must be a str such as 'unix:/tmp/redeze.sock' or 'tcp:127.0.0.1:7300'")
    if address.startswith("unix:") and len(address) > 5:
        return socket.AF_UNIX, address[5:]
    if address.startswith("tcp:"):
        host, _, port = address[4:].rpartition(":")
        if host.startswith("[") and host.endswith("]"):
            host = host[1:-1]
        if host and port.isdigit() and int(port) <= 65535:
            family = socket.AF_INET6 if ":" in host else socket.AF_INET
            return family, (host, int(port))
    raise ValueError("address %r is not unix:PATH nor tcp:HOST:PORT" % (address,))


def _f32(x):
    return _F32.unpack(_F32.pack(x))[0]


def basic_law(left, right, speed):
    """The basic autopilot's (steering, throttle) for the readings (mm) and speed (mm/s).

    Computed as the C++ does in float32, bit for bit: each sum or product of two
    float32 values is formed exactly in double and rounded once to float32, which
    gives float32 arithmetic's own result; the target speed is formed in double.
    """
    left, right, speed = _f32(left), _f32(right), _f32(speed)
    if left == 0.0:
        d = _f32(right - 6000.0)
    elif right == 0.0:
        d = _f32(6000.0 - left)
    elif left > 0.0 and right > 0.0:
        d = _f32(right - left)
    else:
        d = 0.0
    c = _f32(_f32(0.0 - d) * _f32(-0.002))
    if c > 1.0:
        steering, target = 1.0, _f32(6500.0 - 0.95 * 3000.0)
    elif c < -1.0:
        steering, target = -1.0, _f32(6500.0 - 0.95 * 3000.0)
    else:
        steering = c
        excess = abs(c) - 0.05
        target = _f32(6500.0 - excess * 3000.0) if excess > 0.0 else 6500.0
    throttle = _f32(_f32(target - speed) * _f32(0.005))
    return steering, max(-1.0, min(1.0, throttle))


class RemoteClient:
    """One car's connection to the simulator's server.

    address: "unix:PATH" or "tcp:HOST:PORT"; or sock: an already connected socket
    (a socket pair's end handed over). client: a name for the results; token: the
    server operator's token; car: the car asked for (1-based; None: the next free);
    timeout: longest wait for a message, s (None: forever). welcome is the server's
    welcome as a dict.
    """

    def __init__(self, address=None, client="redeze.remote", token=None, car=None, timeout=None, sock=None):
        if sock is None:
            family, where = parse_address(address)
            sock = socket.socket(family, socket.SOCK_STREAM)
            try:
                sock.settimeout(timeout)
                sock.connect(where)
            except OSError as fault:
                sock.close()
                raise RemoteError("cannot connect to %s: %s" % (address, fault.strerror or fault)) from None
            if family != socket.AF_UNIX:
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        sock.settimeout(timeout)
        self._sock = sock
        self._buffer = bytearray()
        self.end = None
        join = {"protocol": PROTOCOL, "version": VERSION, "client": client}
        if token is not None:
            join["token"] = token
        if car is not None:
            join["car"] = car
        self._send(JOIN, json.dumps(join).encode())
        kind, body = self._receive()
        if kind == REFUSE:
            self._sock.close()
            raise RemoteError("the simulator refused the join: " + body.decode("utf-8", "replace"))
        if kind != WELCOME:
            self._sock.close()
            raise RemoteError("the simulator answered the join with message type %d" % kind)
        self.welcome = json.loads(body.decode())
        if self.welcome.get("version") != VERSION:
            raise RemoteError("the simulator speaks version %r" % self.welcome.get("version"))
        self._sensors = []
        for sensor in self.welcome["sensors"]:
            fmt = "<%d%s" % (sensor["count"], _FORMATS[sensor["format"]])
            self._sensors.append((sensor["name"], sensor["offset"], struct.Struct(fmt)))
        self._ranges = [next(s for s in self._sensors if s[0] == name) for name in ("left", "right", "front", "top")]
        self.frame_ms = self.welcome["frame_ms"]

    # The link.
    def _send(self, kind, body=b""):
        self._sock.sendall(_HEADER.pack(len(body), kind) + body)

    def _receive(self):
        while True:
            if len(self._buffer) >= 8:
                size, kind = _HEADER.unpack_from(self._buffer)
                if size > (16 << 20):
                    raise RemoteError("the simulator announced a message of %d bytes" % size)
                if len(self._buffer) >= 8 + size:
                    body = bytes(self._buffer[8:8 + size])
                    del self._buffer[:8 + size]
                    return kind, body
            try:
                chunk = self._sock.recv(1 << 16)
            except socket.timeout:
                raise RemoteError("the simulator sent nothing in time") from None
            if not chunk:
                raise RemoteError("the simulator closed the connection")
            self._buffer += chunk

    def _observation(self, body, offset=0):
        values = _CAR_BLOCK.unpack_from(body, offset)
        sensors = {name: fmt.unpack_from(body, offset + at) for name, at, fmt in self._sensors}
        ranges = [_F32.unpack_from(body, offset + at)[0] for _, at, _ in self._ranges]
        return Observation(*values, *ranges, sensors)

    def receive(self):
        """The next message as (kind, value): ("observation", Observation), ("restart", Restart),
        ("end", (dict, Observation or None)) or ("goodbye", None)."""
        kind, body = self._receive()
        if kind == OBSERVATION:
            return "observation", self._observation(body)
        if kind == RESTART:
            return "restart", Restart(*_RESTART.unpack(body))
        if kind == END:
            (n,) = struct.unpack_from("<I", body)
            last = self._observation(body, 4) if n else None
            self.end = json.loads(body[4 + n:].decode())
            return "end", (self.end, last)
        if kind == GOODBYE:
            return "goodbye", None
        raise RemoteError("the simulator sent message type %d" % kind)

    def messages(self):
        """Each message (kind, value) until the end or goodbye (both given too)."""
        while True:
            kind, value = self.receive()
            yield kind, value
            if kind in ("end", "goodbye"):
                return

    def command(self, observation, steering, throttle):
        """The commands for the observation's frame."""
        self._send(COMMAND, _COMMAND.pack(observation.frame, observation.time_ms, steering, throttle))

    def reset(self, observation, seed=None):
        """Asks for a new episode in answer to the observation (the latest, or the end's), when the
        welcome's "resets" says it may; a restart and the new episode's first observation follow."""
        self._send(RESET, struct.pack("<IIII", observation.frame, observation.time_ms, 0 if seed is None else 1,
                                      0 if seed is None else seed))

    def close(self):
        """Says goodbye and closes."""
        if self._sock is not None:
            try:
                self._send(GOODBYE)
            except OSError:
                pass
            self._sock.close()
            self._sock = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def _action(action):
    """(steering, throttle) of an action, clipped to [-1, 1]; a ValueError in Env's words otherwise."""
    try:
        values = tuple(action)
    except TypeError:
        values = ()
    if len(values) != 2:
        raise ValueError("action must have shape (2,): (steering, throttle), not %s"
                         % ("()" if not values else "(%d,)" % len(values)))
    try:
        steering, throttle = float(values[0]), float(values[1])
    except (TypeError, ValueError):
        raise ValueError("action must be numbers of shape (2,): (steering, throttle), not %s"
                         % type(action).__name__) from None
    for name, value in (("steering", steering), ("throttle", throttle)):
        if value != value:
            raise ValueError("action holds NaN (%s); give numbers, clipped to [-1, 1]" % name)
    return max(-1.0, min(1.0, steering)), max(-1.0, min(1.0, throttle))


class RemoteEnv:
    """A remote car with redeze.Env's conventions, for a server started with
    `redeze-headless --serve ADDRESS --autopilot remote` (lockstep).

    observation: (left, right, front, top, speed), floats in mm and mm/s, what the
    car's autopilot would receive; reward: progress along the centre line during the
    step, m, less contact_penalty for a step that touched a wall; terminated: the
    server's run ended on a contact (--on-contact stop); truncated: it ended on its
    laps, its time or a lap timeout. reset(seed=...) starts a new episode (a seed
    reseeds the lidars' noise); info holds the state's fields by Env's names.
    """

    def __init__(self, address, client="redeze.RemoteEnv", token=None, contact_penalty=10.0, timeout=60.0):
        self.client = RemoteClient(address, client=client, token=token, timeout=timeout)
        self.welcome = self.client.welcome
        if self.welcome["mode"] != "lockstep":
            raise ValueError("RemoteEnv steps in lockstep; the server runs in %s" % self.welcome["mode"])
        self.contact_penalty = float(contact_penalty)
        self._observation = None
        self._done = False
        self._started = False

    @staticmethod
    def _obs(o):
        return (o.left, o.right, o.front, o.top, o.speed)

    def _info(self, o):
        # The state's time is the previous frame's: the observation is numbered
        # as the frame its command is for.
        return {"frame": o.frame - 1, "episode": o.episode, "time_ms": o.time_ms - self.client.frame_ms, "x_mm": o.x, "z_mm": o.z,
                "heading_deg": o.heading_deg, "speed_mm_s": o.speed, "progress_mm": o.progress_mm,
                "lateral_mm": o.lateral_mm, "distance_mm": o.distance_mm, "lap_progress_mm": o.lap_progress_mm,
                "lap_elapsed_ms": o.lap_elapsed_ms, "laps": o.laps, "last_lap_s": o.last_lap_s,
                "last_lap_valid": bool(o.flags & LAST_LAP_VALID), "best_lap_s": o.best_lap_s,
                "contact": bool(o.flags & CONTACT), "contacts": o.contacts}

    def _first_observation(self):
        while True:
            kind, value = self.client.receive()
            if kind == "observation":
                self._observation = value
                self._done = False
                return self._obs(value), self._info(value)
            if kind != "restart":
                raise RemoteError("the server ended the run before its first frame: %r" % (value,))

    def reset(self, seed=None, options=None):
        """(observation, info) of a new episode; the first reset takes the server's first one."""
        if options:
            raise ValueError("RemoteEnv.reset takes no options")
        whole = isinstance(seed, int) and not isinstance(seed, bool)
        if seed is not None and not (whole and 0 <= seed <= 0xFFFFFFFF):
            raise ValueError("seed must be a whole number from 0 to 4294967295, not %r" % (seed,))
        if self._started or seed is not None:
            if not self.welcome.get("resets"):
                raise RuntimeError("this server does not take resets")
            if not self._started:
                # The server's own first episode begins unasked: take it, then ask anew.
                self._first_observation()
            self.client.reset(self._observation, seed)
        self._started = True
        return self._first_observation()

    def step(self, action):
        """(observation, reward, terminated, truncated, info) after one frame with action (steering, throttle)."""
        if self._observation is None or self._done:
            raise RuntimeError("reset() first" if self._observation is None else "the episode is over: reset()")
        steering, throttle = _action(action)
        before = self._observation
        self.client.command(before, steering, throttle)
        kind, value = self.client.receive()
        terminated = truncated = False
        if kind == "observation":
            now = value
        elif kind == "end":
            end, now = value
            self._done = True
            if now is None:
                raise RemoteError("the run ended: %s" % end.get("reason"))
            if end["end"] in ("client", "error", "signal"):
                raise RemoteError("the run ended: %s" % end.get("reason"))
            terminated = end["end"] in ("contact", "car_contact")
            truncated = not terminated
        else:
            raise RemoteError("the server said goodbye")
        self._observation = now
        reward = (now.distance_mm - before.distance_mm) / 1000.0
        if now.flags & CONTACT:
            reward -= self.contact_penalty
        info = self._info(now)
        if kind == "end":
            info["end"] = value[0]
        return self._obs(now), reward, terminated, truncated, info

    def close(self):
        self.client.close()
