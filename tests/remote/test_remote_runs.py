"""The simulator's server against its clients: the runner with --serve, driven by the C, Python and
Go clients, by faulty clients and by RemoteEnv. Every run's files are compared with the in-process
run's, byte for byte, but for the results' wall-clock keys."""

import json
import os
import re
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

import pytest

BUILD = os.environ.get("REDEZE_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
HEADLESS = os.path.join(BUILD, "redeze-headless")
sys.path.insert(0, os.path.join(SOURCE, "python"))
from redeze.remote import RemoteClient, RemoteEnv, RemoteError, basic_law  # noqa: E402

CLIENTS = {
    "c": [os.path.join(BUILD, "examples", "remote", "basic_client")],
    "python": [sys.executable, os.path.join(SOURCE, "examples", "remote", "basic_client.py")],
    "go": [os.path.join(BUILD, "examples", "remote", "basic_client_go")],
}
# What a remote run's results may differ in from the in-process run's: the
# wall clock, and the autopilot's name.
WALL_CLOCK = ("wall_s", "speedup", "remote", "autopilot")
DEADLINE = 120


def outputs(folder, name):
    return ["--telemetry", os.path.join(folder, name + ".csv"), "--trace", os.path.join(folder, name + ".trace"),
            "--record", os.path.join(folder, name + ".replay"), "--results", os.path.join(folder, name + ".json")]


def same_files(folder, a, b, suffixes=(".csv", ".trace", ".replay")):
    for suffix in suffixes:
        with open(os.path.join(folder, a + suffix), "rb") as x, open(os.path.join(folder, b + suffix), "rb") as y:
            assert x.read() == y.read(), a + suffix + " differs from " + b + suffix


def results_without_wall_clock(path):
    """The results less WALL_CLOCK, and less the names of a race's files, which the test chose apart."""
    with open(path) as f:
        results = json.load(f)
    for car in [results] + results.get("cars", []):
        for key in WALL_CLOCK:
            car.pop(key, None)
    for car in results.get("cars", []):
        car.pop("telemetry")
        car.pop("trace")
    return results


def serve(args, cwd):
    return subprocess.Popen([HEADLESS] + args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def wait_for_socket(path, server, deadline=20):
    end = time.monotonic() + deadline
    while not os.path.exists(path):
        assert server.poll() is None, server.communicate()
        assert time.monotonic() < end, "the server never listened on " + path
        time.sleep(0.02)


def tcp_port(server, deadline=20):
    """The port the server's console says it chose (tcp:127.0.0.1:0)."""
    end = time.monotonic() + deadline
    line = server.stdout.readline()
    while "remote: waiting on tcp:" not in line:
        assert time.monotonic() < end and line, "no listening line"
        line = server.stdout.readline()
    return int(line.split("tcp:127.0.0.1:")[1].split()[0])


@pytest.fixture(scope="module")
def folder():
    with tempfile.TemporaryDirectory() as path:
        subprocess.run([HEADLESS, "--laps", "2"] + outputs(path, "inprocess"), cwd=path, check=True,
                       stdout=subprocess.DEVNULL, timeout=DEADLINE)
        yield path


@pytest.mark.parametrize("language", sorted(CLIENTS) + ["c-shm"])
def test_each_client_in_lockstep_writes_the_in_process_bytes(folder, language):
    command = CLIENTS[language.split("-")[0]]
    if not os.path.exists(command[-1]):
        pytest.skip("the %s client is not built" % language)
    sock = os.path.join(folder, language + ".sock")
    server = serve(["--serve", "unix:" + sock, "--autopilot", "remote", "--laps", "2"] + outputs(folder, language),
                   folder)
    wait_for_socket(sock, server)
    # c-shm: the C client in shared memory (REDEZE_REMOTE_TRANSPORT=shm).
    client = subprocess.run(command + ["unix:" + sock], capture_output=True, text=True, timeout=DEADLINE,
                            env=dict(os.environ, REDEZE_REMOTE_TRANSPORT="shm" if language == "c-shm" else ""))
    out, err = server.communicate(timeout=DEADLINE)
    assert client.returncode == 0, client.stderr
    assert server.returncode == 0, err
    assert "remote: car 1 driven by 'basic_client" in out
    same_files(folder, language, "inprocess")
    assert results_without_wall_clock(os.path.join(folder, language + ".json")) == \
        results_without_wall_clock(os.path.join(folder, "inprocess.json"))
    with open(os.path.join(folder, language + ".json")) as f:
        remote = json.load(f)["remote"]
    assert remote["mode"] == "lockstep" and remote["client"].startswith("basic_client")
    assert remote["command_age_frames"]["worst"] == 0 and remote["missing_commands"] == 0


def test_tcp_on_loopback_writes_the_same_bytes(folder):
    server = serve(["--serve", "tcp:127.0.0.1:0", "--autopilot", "remote", "--laps", "2"] + outputs(folder, "tcp"),
                   folder)
    port = tcp_port(server)
    client = subprocess.run(CLIENTS["c"] + ["tcp:127.0.0.1:%d" % port], capture_output=True, text=True,
                            timeout=DEADLINE)
    server.communicate(timeout=DEADLINE)
    assert client.returncode == 0 and server.returncode == 0, client.stderr
    same_files(folder, "tcp", "inprocess")


def test_a_race_of_three_clients_equals_the_in_process_race(folder):
    race = ["--laps", "2", "--car-contact", "solid"]
    subprocess.run([HEADLESS, "--car=", "--car=", "--car=", "--car=", *race, *outputs(folder, "race")], cwd=folder,
                   check=True, stdout=subprocess.DEVNULL, timeout=DEADLINE)
    sock = os.path.join(folder, "race.sock")
    server = serve(["--serve", "unix:" + sock, "--car", "remote", "--car=", "--car", "remote", "--car", "remote",
                    *race, *outputs(folder, "remote_race")], folder)
    wait_for_socket(sock, server)
    clients = [subprocess.Popen(CLIENTS[language] + ["unix:" + sock], stderr=subprocess.PIPE,
                                env=dict(os.environ, REDEZE_REMOTE_TRANSPORT=transport))
               for language, transport in (("c", "shm"), ("python", ""), ("c", ""))]
    out, err = server.communicate(timeout=DEADLINE)
    assert all(c.wait(timeout=DEADLINE) == 0 for c in clients)
    assert server.returncode == 0, err
    for car in ("", ".car2", ".car3", ".car4"):
        same_files(folder, "remote_race" + car, "race" + car)
    assert results_without_wall_clock(os.path.join(folder, "remote_race.json")) == \
        results_without_wall_clock(os.path.join(folder, "race.json"))


# A client's faults, each ending its car's run with its one line.
def frame_one(link):
    """Reads the welcome, the restart and the first observation; returns the observation's body."""
    welcome = receive(link)
    assert welcome[0] == 2
    assert receive(link)[0] == 4
    kind, body = receive(link)
    assert kind == 5
    return body


def receive(link):
    header = b""
    while len(header) < 8:
        chunk = link.recv(8 - len(header))
        if not chunk:
            return None, b""
        header += chunk
    size, kind = struct.unpack("<II", header)
    body = b""
    while len(body) < size:
        body += link.recv(size - len(body))
    return kind, body


def message(kind, body=b""):
    return struct.pack("<II", len(body), kind) + body


JOIN = message(1, b'{"protocol": "redeze-remote", "version": 1, "client": "faulty"}')


def command(frame, steering=0.0, throttle=0.0, time_ms=None):
    return message(6, struct.pack("<IIff", frame, 16 * frame if time_ms is None else time_ms, steering, throttle))


FAULTS = [
    ("garbage", lambda: b"\xff" * 16, "a message of unknown type 4294967295"),
    ("oversized", lambda: struct.pack("<II", 1 << 20, 6), "a command message of 1048576 bytes, over the cap of 65536"),
    ("wrong_frame", lambda: command(3), "a command for frame 3 (48 ms) where frame 2 (32 ms) was due"),
    ("wrong_time", lambda: command(2, time_ms=33), "a command for frame 2 (33 ms) where frame 2 (32 ms) was due"),
    ("short_command", lambda: message(6, b"\0" * 12), "a command has 12 bytes, not 16"),
    ("nan", lambda: command(2, steering=float("nan")), "the command for frame 2 holds a steering that is not a "
                                                         "finite number"),
    ("join_again", lambda: JOIN, "a join message where the command for frame 2 was due"),
    ("late_reset", lambda: message(7, struct.pack("<IIII", 1, 16, 0, 0)),
     "a reset for frame 1 (16 ms) where frame 2 (32 ms) was due"),
    ("goodbye", lambda: message(9), "it said goodbye at frame 2, before the end"),
    ("close", lambda: b"", "it closed the connection before its command for frame 2"),
    ("silence", None, "no command for frame 2 within 0.5 s (--client-timeout)"),
]


@pytest.mark.parametrize("name,fault,says", FAULTS, ids=[f[0] for f in FAULTS])
def test_a_faulty_client_ends_its_cars_run_with_one_line(folder, name, fault, says):
    sock = os.path.join(folder, "fault.sock")
    server = serve(["--serve", "unix:" + sock, "--autopilot", "remote", "--laps", "1", "--client-timeout", "0.5"]
                   + outputs(folder, "fault_" + name), folder)
    wait_for_socket(sock, server)
    link = socket.socket(socket.AF_UNIX)
    link.connect(sock)
    link.sendall(JOIN)
    frame_one(link)
    link.sendall(command(1, 0.0, 1.0))
    assert receive(link)[0] == 5
    if fault is None:
        time.sleep(0.8)
    elif fault() == b"":
        link.close()
    else:
        link.sendall(fault())
    out, err = server.communicate(timeout=DEADLINE)
    assert server.returncode == 1
    lines = err.strip().split("\n")
    assert len(lines) == 1 and says in lines[0], err
    assert lines[0].startswith("redeze-headless: car 1's client 'faulty': ")
    with open(os.path.join(folder, "fault_" + name + ".json")) as f:
        results = json.load(f)
    assert results["end"] == "client" and says in results["end_reason"]
    assert results["frames"] == 1
    with open(os.path.join(folder, "fault_" + name + ".csv"), "rb") as f:
        telemetry = f.read()
    assert telemetry.count(b"\r\n") == 1 and telemetry.endswith(b"\r\n")
    if fault is not None and fault() != b"":
        # The client hears the end, then a goodbye.
        kind, body = receive(link)
        assert kind == 8
        (n,) = struct.unpack_from("<I", body)
        assert json.loads(body[4 + n:])["end"] == "client"
        assert receive(link)[0] == 9
    link.close()


def test_a_client_named_with_line_breaks_is_told_of_in_one_line(folder):
    sock = os.path.join(folder, "name.sock")
    server = serve(["--serve", "unix:" + sock, "--autopilot", "remote", "--laps", "1"] + outputs(folder, "name"),
                   folder)
    wait_for_socket(sock, server)
    link = socket.socket(socket.AF_UNIX)
    link.connect(sock)
    link.sendall(message(1, json.dumps({"protocol": "redeze-remote", "version": 1,
                                        "client": "a\nb\u0000c\r"}).encode()))
    frame_one(link)
    link.sendall(command(5))
    out, err = server.communicate(timeout=DEADLINE)
    link.close()
    assert server.returncode == 1
    assert err.count("\n") == 1 and "\0" not in err and "\r" not in err, repr(err)
    assert err.startswith("redeze-headless: car 1's client 'a?b?c?': a command for frame 5"), err
    assert "remote: car 1 driven by 'a?b?c?'" in out
    with open(os.path.join(folder, "name.json")) as f:
        assert json.load(f)["remote"]["client"] == "a?b?c?"


def test_a_faulty_client_in_a_race_leaves_the_other_cars_files_whole(folder):
    sock = os.path.join(folder, "race_fault.sock")
    server = serve(["--serve", "unix:" + sock, "--car", "remote", "--car=", "--car", "remote", "--laps", "1"]
                   + outputs(folder, "race_fault"), folder)
    wait_for_socket(sock, server)
    good = subprocess.Popen(CLIENTS["c"] + ["unix:" + sock], stderr=subprocess.PIPE, text=True)
    time.sleep(0.3)
    link = socket.socket(socket.AF_UNIX)
    link.connect(sock)
    link.sendall(message(1, b'{"protocol": "redeze-remote", "version": 1, "client": "bad", "car": 3}'))
    frame_one(link)
    for frame in range(1, 50):
        link.sendall(command(frame))
        assert receive(link)[0] == 5
    link.sendall(command(7))
    out, err = server.communicate(timeout=DEADLINE)
    assert server.returncode == 1
    assert err.strip() == ("redeze-headless: car 3's client 'bad': a command for frame 7 (112 ms) where frame 50 "
                           "(800 ms) was due; the race ended at 0.784 s")
    assert good.wait(timeout=DEADLINE) == 0
    with open(os.path.join(folder, "race_fault.json")) as f:
        results = json.load(f)
    assert results["end"] == "client" and results["end_car"] == 3
    for car in ("", ".car2", ".car3"):
        with open(os.path.join(folder, "race_fault" + car + ".csv"), "rb") as f:
            lines = f.read()
        assert lines.count(b"\r\n") == 49 and lines.endswith(b"\r\n")


# Joins the server refuses: the client hears why, the server waits on.
@pytest.mark.parametrize("join,says", [
    (b'{"protocol": "redeze-remote", "version": 2}', "this server speaks version 1 of the protocol, not 2"),
    (b'{"protocol": "redeze-remote", "version": 1, "car": 2}', "car 2 is not a remote car waiting for a client"),
    (b'{"protocol": "redeze-remote", "version": 1, "token": "x"}', "the token is not this server's"),
    (b'not json', "the join is not JSON"),
], ids=["version", "car", "token", "garbage"])
def test_refused_joins_are_told_why_and_the_server_waits_on(folder, join, says):
    sock = os.path.join(folder, "refuse.sock")
    args = ["--serve", "unix:" + sock, "--autopilot", "remote", "--laps", "1", "--serve-timeout", "1.5"]
    if b"token" in join:
        token = os.path.join(folder, "token")
        with open(token, "w") as f:
            f.write("0123456789abcdef0123\n")
        args += ["--serve-token-file", token]
    server = serve(args + outputs(folder, "refused"), folder)
    wait_for_socket(sock, server)
    link = socket.socket(socket.AF_UNIX)
    link.connect(sock)
    link.sendall(message(1, join))
    kind, body = receive(link)
    assert kind == 3 and says in body.decode()
    out, err = server.communicate(timeout=DEADLINE)
    assert server.returncode == 1
    assert err.strip() == "redeze-headless: no client for car 1 joined on unix:%s within 1.5 s (--serve-timeout)" % sock
    assert not os.path.exists(os.path.join(folder, "refused.csv"))


def test_connections_that_say_nothing_hold_up_no_join(folder):
    """Each waited on for the client timeout, all at once: six silent ones held a client up 6 x 2 s."""
    sock = os.path.join(folder, "silent.sock")
    server = serve(["--serve", "unix:" + sock, "--autopilot", "remote", "--laps", "1", "--serve-timeout", "6",
                    "--client-timeout", "2"] + outputs(folder, "silent"), folder)
    wait_for_socket(sock, server)
    silent = []
    for _ in range(6):
        link = socket.socket(socket.AF_UNIX)
        link.connect(sock)
        silent.append(link)
    with RemoteClient("unix:" + sock, client="after-six", timeout=DEADLINE) as link:
        for kind, o in link.messages():
            if kind == "observation":
                link.command(o, *basic_law(o.left, o.right, o.speed))
    out, err = server.communicate(timeout=DEADLINE)
    for link in silent:
        link.close()
    assert server.returncode == 0, err
    assert "remote: car 1 driven by 'after-six'" in out


def test_a_token_lets_its_client_in(folder):
    sock = os.path.join(folder, "token.sock")
    token = os.path.join(folder, "token_ok")
    with open(token, "w") as f:
        f.write("0123456789abcdef0123\n")
    server = serve(["--serve", "unix:" + sock, "--autopilot", "remote", "--laps", "1", "--serve-token-file", token],
                   folder)
    wait_for_socket(sock, server)
    with RemoteClient("unix:" + sock, token="0123456789abcdef0123") as link:
        for kind, o in link.messages():
            if kind == "observation":
                link.command(o, *basic_law(o.left, o.right, o.speed))
    assert server.wait(timeout=DEADLINE) == 0


@pytest.mark.parametrize("args,code,says", [
    (["--serve", "unix:/nonexistent-folder/x.sock", "--autopilot", "remote"], 1,
     "cannot listen on 'unix:/nonexistent-folder/x.sock': No such file or directory"),
    (["--serve", "tcp:127.0.0.1:%PORT%", "--autopilot", "remote"], 1, "address in use"),
    (["--serve", "tcp:0.0.0.0:7399", "--autopilot", "remote"], 64, "is reachable from other machines: give the "
                                                                     "clients' token with --serve-token-file FILE"),
    (["--serve", "udp:1", "--autopilot", "remote"], 64, "--serve: 'udp:1' is not unix:PATH, tcp:HOST:PORT nor fd:N"),
    (["--serve", "unix:/tmp/x.sock"], 64, "--serve needs a remote car"),
    (["--autopilot", "remote"], 64, "a remote car (--autopilot remote, --car remote) needs --serve ADDRESS"),
    (["--realtime"], 64, "--realtime needs --serve"),
    (["--serve", "unix:/tmp/x.sock", "--autopilot", "remote", "--missing-command", "zero"], 64,
     "--missing-command needs --realtime"),
    (["--serve", "unix:/tmp/x.sock", "--autopilot", "remote", "--realtime", "0"], 64,
     "--realtime wants a factor from 0.01 to 100"),
    (["--serve", "unix:/tmp/x.sock", "--autopilot", "remote", "--client-timeout", "0"], 64,
     "--client-timeout wants a positive number of seconds up to 3600"),
    (["--serve", "unix:/tmp/x.sock", "--car", "remote:a=1"], 64, "a remote car takes no parameters"),
], ids=["missing_folder", "in_use", "not_local", "bad_address", "no_remote_car", "no_server", "realtime_alone",
        "missing_alone", "factor", "timeout", "car_parameters"])
def test_servers_that_cannot_serve_fail_before_any_frame(folder, args, code, says):
    holder = socket.socket()
    holder.bind(("127.0.0.1", 0))
    holder.listen(1)
    args = [a.replace("%PORT%", str(holder.getsockname()[1])) for a in args]
    run = subprocess.run([HEADLESS] + args + ["--telemetry", "never.csv"], cwd=folder, capture_output=True, text=True,
                         timeout=DEADLINE)
    holder.close()
    assert run.returncode == code, run.stderr
    assert says in run.stderr and run.stderr.count("\n") == 1, run.stderr
    assert not os.path.exists(os.path.join(folder, "never.csv"))


def test_ctrl_c_ends_a_remote_run_and_the_client_hears_it(folder):
    sock = os.path.join(folder, "signal.sock")
    server = serve(["--serve", "unix:" + sock, "--autopilot", "remote", "--laps", "50"] + outputs(folder, "signal"),
                   folder)
    wait_for_socket(sock, server)
    with RemoteClient("unix:" + sock, client="patient", timeout=30) as link:
        for kind, o in link.messages():
            # Frame 100's command is never sent: the signal comes while the server waits for it.
            if kind == "observation" and o.frame == 100:
                server.send_signal(signal.SIGINT)
            elif kind == "observation":
                link.command(o, *basic_law(o.left, o.right, o.speed))
        assert link.end["end"] == "signal"
    out, err = server.communicate(timeout=DEADLINE)
    assert server.returncode == 130
    with open(os.path.join(folder, "signal.json")) as f:
        assert json.load(f)["end"] == "signal"
    with open(os.path.join(folder, "signal.csv"), "rb") as f:
        assert f.read().endswith(b"\r\n")


def test_remote_env_follows_envs_conventions(folder):
    sock = os.path.join(folder, "env.sock")
    server = serve(["--serve", "unix:" + sock, "--autopilot", "remote", "--laps", "1", "--on-contact", "stop"],
                   folder)
    wait_for_socket(sock, server)
    env = RemoteEnv("unix:" + sock)
    obs, info = env.reset()
    assert obs == (0.0, 0.0, 0.0, 0.0, 0.0) and info["time_ms"] == 0 and info["laps"] == 0
    # Bad actions and seeds are refused as Env refuses them, with its words, and nothing is sent.
    for action, says in [(5, "action must have shape (2,)"), (None, "action must have shape (2,)"),
                         ((1, 2, 3), "action must have shape (2,): (steering, throttle), not (3,)"),
                         (("a", "b"), "action must be numbers"), ((0.0, float("nan")), "action holds NaN (throttle)")]:
        with pytest.raises(ValueError, match=re.escape(says)):
            env.step(action)
    for seed in (True, -1, 2 ** 32, 1.5):
        with pytest.raises(ValueError, match="seed must be a whole number from 0 to 4294967295"):
            env.reset(seed=seed)
    first = []
    for _ in range(20):
        obs, reward, terminated, truncated, info = env.step(basic_law(obs[0], obs[1], obs[4]))
        first.append(obs)
    assert info["time_ms"] == 320 and not terminated and not truncated and reward > 0
    # The same seed again: the same readings.
    obs, info = env.reset(seed=1)
    again = []
    for _ in range(20):
        obs, reward, terminated, truncated, info = env.step(basic_law(obs[0], obs[1], obs[4]))
        again.append(obs)
    assert again == first
    # Full right lock into the wall: the contact ends the episode, terminated, with the penalty.
    env.reset()
    for _ in range(2000):
        obs, reward, terminated, truncated, info = env.step((1.0, 1.0))
        if terminated or truncated:
            break
    assert terminated and not truncated and info["contact"] and reward < -5
    with pytest.raises(RuntimeError):
        env.step((0.0, 0.0))
    # The episode after it laps: truncated at the lap the server's --laps asks for.
    obs, info = env.reset()
    while True:
        obs, reward, terminated, truncated, info = env.step(basic_law(obs[0], obs[1], obs[4]))
        if terminated or truncated:
            break
    assert truncated and not terminated and info["laps"] == 1 and info["end"]["end"] == "completed"
    env.close()
    assert server.wait(timeout=DEADLINE) == 0


def test_realtime_keeps_the_wall_clock_and_measures_the_link(folder):
    sock = os.path.join(folder, "rt.sock")
    server = serve(["--serve", "unix:" + sock, "--autopilot", "remote", "--seconds", "1", "--realtime",
                    "--trace-command-age"] + outputs(folder, "rt"), folder)
    wait_for_socket(sock, server)
    start = time.monotonic()
    client = subprocess.run(CLIENTS["c"] + ["unix:" + sock], capture_output=True, text=True, timeout=DEADLINE)
    server.communicate(timeout=DEADLINE)
    took = time.monotonic() - start
    assert client.returncode == 0 and server.returncode == 0
    assert 0.95 < took < 5
    with open(os.path.join(folder, "rt.json")) as f:
        results = json.load(f)
    remote = results["remote"]
    assert results["frames"] == 62 and remote["mode"] == "realtime" and remote["realtime_factor"] == 1
    assert remote["command_age_frames"]["mean"] < 0.5
    assert remote["frame_start_jitter_ms"]["worst"] >= remote["frame_start_jitter_ms"]["p99"] >= 0
    # Each frame's age in the trace: a reply within the frame is 0 frames and about a frame period old.
    with open(os.path.join(folder, "rt.trace")) as f:
        lines = [line for line in f.read().splitlines() if not line.startswith("# ")]
    assert lines[0].endswith(",contact,command_age_frames,command_age_ms") and len(lines) == 63
    ages = [line.split(",")[-2:] for line in lines[1:]]
    assert sum(frames == "0" for frames, _ in ages) >= 55
    assert all(0 < float(ms) < 1000 for _, ms in ages)


@pytest.mark.parametrize("policy", ["hold", "zero"])
def test_realtime_counts_the_missing_commands_of_a_slow_client(folder, policy):
    sock = os.path.join(folder, "slow.sock")
    server = serve(["--serve", "unix:" + sock, "--autopilot", "remote", "--seconds", "0.5", "--realtime",
                    "--missing-command", policy] + outputs(folder, "slow_" + policy), folder)
    wait_for_socket(sock, server)
    with RemoteClient("unix:" + sock, client="slow") as link:
        for kind, o in link.messages():
            if kind == "observation" and o.frame % 2 == 1:
                link.command(o, 0.0, 1.0)
    server.communicate(timeout=DEADLINE)
    assert server.returncode == 0
    with open(os.path.join(folder, "slow_" + policy + ".json")) as f:
        remote = json.load(f)["remote"]
    assert remote["missing_command"] == policy
    assert remote["missing_commands"] >= 14 and remote["command_age_frames"]["worst"] == 1
    with open(os.path.join(folder, "slow_" + policy + ".csv")) as f:
        throttles = [float(line.split(";")[5]) for line in f]
    # Odd frames drive with their own command; even ones hold it or drive with nothing.
    assert throttles[2] == 1.0
    assert throttles[1] == (1.0 if policy == "hold" else 0.0)


# A plug-in in its own process: the same bytes as in the simulator's, and a crash that takes down only its host.
HOST = os.path.join(BUILD, "redeze-plugin-host")
EXAMPLE = os.path.join(BUILD, "examples", "libredeze_example_autopilot.so")


def test_a_plugin_in_its_host_process_writes_the_in_process_bytes(folder):
    subprocess.run([HEADLESS, "--laps", "2", "--autopilot", EXAMPLE] + outputs(folder, "plugin"), cwd=folder,
                   check=True, stdout=subprocess.DEVNULL, timeout=DEADLINE)
    sock = os.path.join(folder, "host.sock")
    server = serve(["--serve", "unix:" + sock, "--autopilot", "remote", "--laps", "2"] + outputs(folder, "hosted"),
                   folder)
    wait_for_socket(sock, server)
    host = subprocess.run([HOST, EXAMPLE, "unix:" + sock], capture_output=True, text=True, timeout=DEADLINE)
    out, err = server.communicate(timeout=DEADLINE)
    assert host.returncode == 0 and server.returncode == 0, host.stderr + err
    same_files(folder, "hosted", "plugin")


@pytest.mark.parametrize("fault,says", [
    ("compute_crashes", "it closed the connection before its command for frame 10"),
    ("compute_throws", "it said goodbye at frame 10, before the end: autopilot '"),
])
def test_a_plugin_that_fails_in_its_host_ends_only_its_car(folder, fault, says):
    plugin = os.path.join(BUILD, "tests", "plugins", "libfaulty_plugin_%s.so" % fault)
    sock = os.path.join(folder, fault + ".sock")
    server = serve(["--serve", "unix:" + sock, "--car", "remote", "--car=", "--laps", "1"]
                   + outputs(folder, fault), folder)
    wait_for_socket(sock, server)
    host = subprocess.run([HOST, plugin, "unix:" + sock], capture_output=True, text=True, timeout=DEADLINE)
    out, err = server.communicate(timeout=DEADLINE)
    assert host.returncode != 0
    assert server.returncode == 1 and says in err and err.count("\n") == 1, err
    with open(os.path.join(folder, fault + ".json")) as f:
        assert json.load(f)["end"] == "client"
    for car in ("", ".car2"):
        with open(os.path.join(folder, fault + car + ".csv"), "rb") as f:
            telemetry = f.read()
        assert telemetry.count(b"\r\n") == 9 and telemetry.endswith(b"\r\n")


@pytest.mark.parametrize("args,says", [
    (["--token-file", "token.fifo", "unix:x.sock"], "--token-file 'token.fifo': is a FIFO, not a file"),
    (["--token-file", "none.txt", "unix:x.sock"], "--token-file 'none.txt': cannot be read"),
    (["--token-file", "empty.txt", "unix:x.sock"], "cannot read a token from the first line of 'empty.txt'"),
    (["tcp:127.0.0.1"], "'tcp:127.0.0.1' has no port"),
    (["udp:1"], "'udp:1' is not unix:PATH, tcp:HOST:PORT nor fd:N"),
    (["fd:3"], "'fd:3' is a server's address: give a connected socket with --fd N"),
], ids=["token_fifo", "token_missing", "token_empty", "no_port", "not_an_address", "fd_address"])
def test_the_plugin_host_refuses_bad_arguments_at_once(folder, args, says):
    """Before it loads the plug-in or connects: one line, exit code 64 (a FIFO nobody writes is not waited on)."""
    here = tempfile.mkdtemp(dir=folder)
    os.mkfifo(os.path.join(here, "token.fifo"))
    open(os.path.join(here, "empty.txt"), "w").close()
    host = subprocess.run([HOST, EXAMPLE] + args, cwd=here, capture_output=True, text=True, timeout=20)
    assert host.returncode == 64 and host.stderr.count("\n") == 1 and says in host.stderr, host.stderr


def test_a_supervisor_hands_over_connected_sockets(folder):
    """fd:N: the server joins clients over socket pairs it inherited (a league's sandboxed autopilots)."""
    ours, theirs = socket.socketpair()
    host_ours, host_theirs = socket.socketpair()
    server = subprocess.Popen([HEADLESS, "--serve", "fd:%d,%d" % (theirs.fileno(), host_theirs.fileno()),
                               "--car", "remote", "--car", "remote", "--laps", "1"] + outputs(folder, "fds"),
                              cwd=folder, pass_fds=(theirs.fileno(), host_theirs.fileno()),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    theirs.close()
    host_theirs.close()
    # Car 1 by this process over its end; car 2 by a plug-in host given its end as descriptor 3.
    host = subprocess.Popen([HOST, EXAMPLE, "--fd", str(host_ours.fileno())], pass_fds=(host_ours.fileno(),),
                            stderr=subprocess.PIPE, text=True)
    host_ours.close()
    with RemoteClient(sock=ours, client="paired") as link:
        assert link.welcome["car"] == 1 and link.welcome["remote_cars"] == [1, 2]
        for kind, o in link.messages():
            if kind == "observation":
                link.command(o, *basic_law(o.left, o.right, o.speed))
    out, err = server.communicate(timeout=DEADLINE)
    assert host.wait(timeout=DEADLINE) == 0 and server.returncode == 0, err
    assert "remote: car 1 driven by 'paired'" in out
    with open(os.path.join(folder, "fds.json")) as f:
        results = json.load(f)
    assert results["end"] == "completed" and [c["remote"]["client"] for c in results["cars"]] == ["paired", EXAMPLE]


def test_the_python_client_needs_no_numpy_nor_the_module():
    """A car's small computer has neither: redeze.remote imports with both made unimportable."""
    code = ("import sys; sys.modules['numpy'] = None; sys.modules['redeze._redeze'] = None\n"
            "import redeze.remote\n"
            "assert redeze.remote.basic_law(2000.0, 2100.0, 6000.0) == (0.20000000298023224, 0.25)\n"
            "import redeze\n"
            "try:\n    redeze.Env\nexcept ImportError:\n    print('Env needs numpy')\n")
    # The source tree's package, and the build's where it has one (the sanitizer builds have none).
    for package in (os.path.join(SOURCE, "python"), os.path.join(BUILD, "python")):
        if not os.path.isdir(os.path.join(package, "redeze")):
            continue
        run = subprocess.run(["/usr/bin/python3", "-c", code], capture_output=True, text=True, timeout=DEADLINE,
                             env=dict(os.environ, PYTHONPATH=package))
        assert run.returncode == 0 and run.stdout == "Env needs numpy\n", run.stderr


def test_shared_memory_is_for_unix_sockets_only(folder):
    server = serve(["--serve", "tcp:127.0.0.1:0", "--autopilot", "remote", "--laps", "1", "--serve-timeout", "1"],
                   folder)
    port = tcp_port(server)
    client = subprocess.run(CLIENTS["c"] + ["tcp:127.0.0.1:%d" % port], capture_output=True, text=True,
                            timeout=DEADLINE, env=dict(os.environ, REDEZE_REMOTE_TRANSPORT="shm"))
    server.communicate(timeout=DEADLINE)
    assert client.returncode == 1
    assert "refused the join: the shared-memory transport needs a Unix socket" in client.stderr
    assert server.returncode == 1


RING_BYTES = 256 + (1 << 18)


@pytest.mark.parametrize("where,value,says", [
    ("head", 0x7FFFFFFF, "the peer broke the shared memory's ring (its head is 2147483647 bytes ahead)"),
    ("tail", 0x40000000, "the peer broke the shared memory's ring (its tail is"),
])
def test_a_client_that_breaks_the_shared_memory_ends_its_car(folder, where, value, says):
    import mmap
    sock = os.path.join(folder, "ring.sock")
    server = serve(["--serve", "unix:" + sock, "--autopilot", "remote", "--laps", "1", "--client-timeout", "2"]
                   + outputs(folder, "ring"), folder)
    wait_for_socket(sock, server)
    link = socket.socket(socket.AF_UNIX)
    link.connect(sock)
    link.sendall(message(1, b'{"protocol": "redeze-remote", "version": 1, "client": "ring", "transport": "shm"}'))
    welcome, fds, _, _ = socket.recv_fds(link, 65536, 1)
    assert struct.unpack_from("<II", welcome)[1] == 2 and b'"transport": "shm"' in welcome and len(fds) == 1
    memory = mmap.mmap(fds[0], 2 * RING_BYTES)
    if where == "head":
        # The client -> server ring says more was written than it can hold.
        struct.pack_into("<I", memory, RING_BYTES + 0, value)
        link.send(b"\x01")
    else:
        # The server -> client ring's reader claims to have read far ahead: the server's next write sees it.
        struct.pack_into("<I", memory, 64, value)
        struct.pack_into("<IIII", memory, RING_BYTES + 256, 16, 6, 1, 16)  # a command for frame 1 ...
        struct.pack_into("<ff", memory, RING_BYTES + 256 + 16, 0.0, 1.0)
        struct.pack_into("<I", memory, RING_BYTES + 0, 24)  # ... published
        link.send(b"\x01")
    out, err = server.communicate(timeout=DEADLINE)
    assert server.returncode == 1 and says in err and err.count("\n") == 1, err
    with open(os.path.join(folder, "ring.json")) as f:
        assert json.load(f)["end"] == "client"
    memory.close()
    os.close(fds[0])
    link.close()


def test_a_remote_car_hears_its_contacts_with_another_car(folder):
    """Car 2 turns left into car 1, which waits at its start: car 2's observations say the car contact."""
    sock = os.path.join(folder, "contact.sock")
    server = serve(["--serve", "unix:" + sock, "--car", os.path.join(BUILD, "tests", "plugins",
                                                                      "libdriving_plugin_stop.so"),
                    "--car", "remote", "--seconds", "3", "--lap-timeout", "100"], folder)
    wait_for_socket(sock, server)
    touched = []
    with RemoteClient("unix:" + sock, client="rammer") as link:
        for kind, o in link.messages():
            if kind == "observation":
                touched.append(bool(o.flags & 16))
                link.command(o, -0.6 if o.frame < 25 else 0.0, 1.0)
    server.communicate(timeout=DEADLINE)
    assert any(touched) and not touched[0]
