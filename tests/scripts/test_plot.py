"""scripts/plot: traces of both header versions, several traces with labels,
a track drawn alone, and every kind of bad input ending with one line and
exit code 2. The tracks and traces are small ones made here; the build's
own track archives are drawn too when REDEZE_BUILD_DIR points at a build."""

import importlib.machinery
import importlib.util
import json
import os
import struct
import subprocess
import sys
import zipfile

import pytest

sys.dont_write_bytecode = True  # no __pycache__ beside scripts/plot

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PLOT = os.path.join(REPO, "scripts", "plot")
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable

OLD_HEADER = "time_ms,x_mm,z_mm,heading_deg,speed_mm_s,left_mm,right_mm,front_mm,top_mm"
NEW_HEADER = OLD_HEADER + ",progress_mm,lateral_mm,lap,contact"


def load_plot_module():
    loader = importlib.machinery.SourceFileLoader("redeze_plot", PLOT)
    found = importlib.util.spec_from_loader("redeze_plot", loader)
    module = importlib.util.module_from_spec(found)
    loader.exec_module(module)
    return module


plot = load_plot_module()


# --- small inputs ----------------------------------------------------------

def stl(triangles):
    """Binary STL bytes; triangles as world (x, y, z) of a node at the origin
    with no rotation (the loader negates z)."""
    out = bytearray(b"test".ljust(80, b"\0"))
    out += struct.pack("<I", len(triangles))
    for a, b, c in triangles:
        out += struct.pack("<3f", 0, 1, 0)
        for v in (b, a, c):
            out += struct.pack("<3f", v[0], v[1], -v[2])
        out += b"\0\0"
    return bytes(out)


def square(x0, z0, x1, z1, y=0):
    return [((x0, y, z0), (x1, y, z0), (x1, y, z1)), ((x0, y, z0), (x1, y, z1), (x0, y, z1))]


CENTRE_LINE = ("# a square\nredeze-centre-line 1\nname square\nhalf_width_mm 500\npoints 4\n"
               "0 0\n0 3000\n3000 3000\n3000 0\nend\n")


def write_archive(path, members=None, drop=(), centre_line=CENTRE_LINE):
    walls = square(-520, -520, -500, 3520) + square(3500, -520, 3520, 3520) + square(500, 500, 2500, 2500)
    contents = {
        "bordure v2.STL": stl(walls),
        "arche.STL": stl(square(-600, 1400, 600, 1600)),
        "ligne.STL": stl(square(-500, 0, 500, 50)),
        "centre_line.txt": centre_line.encode(),
    }
    contents.update(members or {})
    with zipfile.ZipFile(path, "w") as z:
        for name, data in contents.items():
            if name not in drop and data is not None:
                z.writestr(name, data)
    return str(path)


def node(mesh, x=0, z=0):
    return {"mesh": mesh, "x": x, "y": 0, "z": z, "yaw_degrees": 0, "id": 0}


LAYOUT = {
    "format": "redeze-track-layout",
    "version": 1,
    "nodes": {"border": node("bordure v2.STL"), "arch": node("arche.STL"), "green_line": node("ligne.STL"),
              "red_line": node("ligne.STL", z=1000)},
    "start": {"x": 0, "y": 25, "z": 100, "roll_degrees": 180, "forward_xz": [0, 1]},
    "beam_length_mm": 6000,
    "centre_line_member": "centre_line.txt",
}


@pytest.fixture
def build(tmp_path):
    """A build folder with one track archive, tracks/square.pk3, and its layout."""
    folder = tmp_path / "build"
    (folder / "tracks").mkdir(parents=True)
    write_archive(folder / "tracks" / "square.pk3")
    (folder / "track_layout.json").write_text(json.dumps(LAYOUT))
    return folder


def trace_text(header, frames):
    lines = [header]
    for i in range(frames):
        x, z = 0.0, 100.0 + 20 * i
        row = [str(16 * (i + 1)), f"{x:.3f}", f"{z:.3f}", "0.0000", "1000.000", "700.0", "690.0", "2000.0", "0.0"]
        if header == NEW_HEADER:
            # The third and fourth frames touch a wall; the first has no
            # centre line fields, as from an archive without one.
            progress, lateral = ("", "") if i == 0 else (f"{z:.3f}", "-12.500")
            row += [progress, lateral, "0", "1" if i in (2, 3) else "0"]
        lines.append(",".join(row))
    return "\n".join(lines) + "\n"


def run(args, build_dir, cwd):
    env = dict(os.environ, REDEZE_BUILD_DIR=str(build_dir), MPLBACKEND="Agg")
    return subprocess.run([PYTHON, PLOT] + args, cwd=cwd, env=env, capture_output=True, text=True, timeout=120)


def is_png(path):
    with open(path, "rb") as f:
        return f.read(8) == b"\x89PNG\r\n\x1a\n"


# --- reading ----------------------------------------------------------------

def test_both_trace_headers_are_read(tmp_path):
    old = tmp_path / "old.csv"
    old.write_text(trace_text(OLD_HEADER, 5))
    new = tmp_path / "new.csv"
    new.write_text(trace_text(NEW_HEADER, 5).replace("\n", "\r\n"))

    a = plot.read_trace(str(old))
    assert a["z_mm"] == [100.0, 120.0, 140.0, 160.0, 180.0]
    assert "contact" not in a
    assert plot.contact_text(a) == "no contact column"

    b = plot.read_trace(str(new))
    assert b["progress_mm"][0] is None and b["lateral_mm"][0] is None
    assert b["progress_mm"][1] == 120.0 and b["lateral_mm"][1] == -12.5
    assert b["contact"] == [0, 0, 1, 1, 0]
    assert plot.contact_frames(b) == 2
    assert plot.contact_text(b) == "2 contact frames"


def test_centre_line_is_read_as_the_format_states(tmp_path):
    archive = plot.Archive(write_archive(
        tmp_path / "a.pk3",
        centre_line="redeze-centre-line 1\r\nname x\r\nhalf_width_mm 800\r\npoints 3\r\n"
                    "1 2 400\r\n3 4 500.5\r\n-5 6e1 800\r\n\r\nend\r\n"))
    points, widths, name = plot.read_centre_line(archive, "centre_line.txt")
    assert points == [(1, 2), (3, 4), (-5, 60)]
    assert widths == [400, 500.5, 800]
    assert name == "x"
    assert plot.read_centre_line(plot.Archive(write_archive(tmp_path / "b.pk3", drop={"centre_line.txt"})),
                                 "centre_line.txt") is None


# --- drawing ------------------------------------------------------------------

def test_two_traces_with_labels_and_contacts(build, tmp_path):
    (tmp_path / "a.csv").write_text(trace_text(NEW_HEADER, 40))
    (tmp_path / "b.csv").write_text(trace_text(OLD_HEADER, 30))
    r = run(["a.csv", "b.csv", "--labels", "basic,mine", "--track", "square", "-o", "cmp.png"], build, tmp_path)
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == "cmp.png"
    assert is_png(tmp_path / "cmp.png")


def test_one_trace_with_its_telemetry_and_a_time_window(build, tmp_path):
    (tmp_path / "t.csv").write_text(trace_text(NEW_HEADER, 40))
    (tmp_path / "tel.csv").write_text("".join(
        f"0;{16 * (i + 1)};1.0;0.0;0.0;0.5;-0.1;70.0;69.0;200.0;0.0;\r\n" for i in range(40)))
    r = run(["t.csv", "--telemetry", "tel.csv", "--archive", str(build / "tracks" / "square.pk3"),
             "--from", "0.1", "--to", "0.5"], build, tmp_path)
    assert r.returncode == 0, r.stderr
    assert is_png(tmp_path / "t.png")


def facts_line(track, walls, vehicle="model-car"):
    return f"# track={track} walls={walls} vehicle={vehicle}\n"


def square_walls(build):
    archive = plot.Archive(str(build / "tracks" / "square.pk3"))
    return plot.walls_fingerprint(archive, LAYOUT)


def test_the_facts_line_is_read_and_skipped(build, tmp_path):
    path = tmp_path / "t.csv"
    path.write_text(facts_line("square", "00000000000000ff") + trace_text(NEW_HEADER, 3))
    assert plot.trace_facts(str(path)) == {"track": "square", "walls": "00000000000000ff", "vehicle": "model-car"}
    assert plot.read_trace(str(path))["z_mm"] == [100.0, 120.0, 140.0]
    (tmp_path / "old.csv").write_text(trace_text(NEW_HEADER, 3))
    assert plot.trace_facts(str(tmp_path / "old.csv")) == {}
    (tmp_path / "bad.csv").write_text(facts_line("square", "0") + trace_text(OLD_HEADER, 2) + "1,2\n")
    with pytest.raises(plot.InputError, match="line 5: 2 fields"):
        plot.read_trace(str(tmp_path / "bad.csv"))


def test_the_walls_fingerprint_hashes_the_loaded_vertices_in_their_order(tmp_path):
    # One triangle: the loader takes STL vertices 2, 1, 3 and negates z.
    layout = dict(LAYOUT, nodes=dict(LAYOUT["nodes"], border=node("w.STL")))
    a, b, c = (1.0, 2.0, 3.0), (4.0, 5.0, 0.0), (7.0, 8.0, 9.0)
    data = b"\0" * 80 + struct.pack("<I", 1) + struct.pack("<3f", 0, 0, 0) + struct.pack("<9f", *a, *b, *c) + b"\0\0"
    archive = plot.Archive(write_archive(tmp_path / "w.pk3", members={"w.STL": data}))
    h = 14695981039346656037
    for byte in struct.pack("<9f", b[0], b[1], -b[2], a[0], a[1], -a[2], c[0], c[1], -c[2]):
        h = ((h ^ byte) * 1099511628211) % 2**64
    assert plot.walls_fingerprint(archive, layout) == f"{h:016x}"
    assert struct.pack("<f", -b[2]) == b"\0\0\0\x80"  # -0.0, as the C++ loader's negation gives


def test_a_trace_is_drawn_on_the_track_it_names(build, tmp_path):
    (tmp_path / "t.csv").write_text(facts_line("square", square_walls(build)) + trace_text(NEW_HEADER, 20))
    r = run(["t.csv"], build, tmp_path)
    assert r.returncode == 0, r.stderr
    assert r.stderr == ""  # found by its name, not "no track archive found"
    assert is_png(tmp_path / "t.png")
    r = run(["t.csv", "--track", "square", "-o", "named.png"], build, tmp_path)
    assert r.returncode == 0, r.stderr


@pytest.mark.parametrize("traces, args, message", [
    ([("square", "0123456789abcdef")], ["--track", "square"],
     "was driven on the track 'square' (walls 0123456789abcdef), not on square.pk3's"),
    ([("moon", "0123456789abcdef")], [], "no track 'moon' in"),
    ([("square", None), ("moon", "0123456789abcdef")], [], "driven on different tracks (moon, square)"),
])
def test_a_trace_of_other_walls_is_refused(build, tmp_path, traces, args, message):
    names = []
    for k, (track, walls) in enumerate(traces):
        names.append(f"t{k}.csv")
        (tmp_path / names[-1]).write_text(facts_line(track, walls or square_walls(build)) + trace_text(NEW_HEADER, 5))
    r = run(names + args, build, tmp_path)
    assert r.returncode == 2, r.stderr
    assert len(r.stderr.splitlines()) == 1 and message in r.stderr, r.stderr
    assert not any(name.endswith(".png") for name in os.listdir(tmp_path))


def telemetry_text(frames, start_ms=61000):
    """A telemetry file as the window writes it: its engine clock, a lap
    completed half way, CR LF."""
    return "".join(f"{0 if i < frames // 2 else 1};{start_ms + 16 * i};1.5;0.2;-0.1;0.5;-0.1;70.0;69.0;200.0;0.0;\r\n"
                   for i in range(frames))


def test_a_telemetry_file_alone_is_drawn_over_time(build, tmp_path):
    (tmp_path / "telemetry_file.csv").write_text(telemetry_text(40))
    r = run(["telemetry_file.csv"], build, tmp_path)
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == "telemetry_file.png"
    assert is_png(tmp_path / "telemetry_file.png")
    assert plot.is_telemetry(str(tmp_path / "telemetry_file.csv"))


def test_several_telemetry_files_with_labels_and_a_time_window(build, tmp_path):
    (tmp_path / "a.csv").write_text(telemetry_text(40))
    (tmp_path / "b.csv").write_text(telemetry_text(30, start_ms=16))
    r = run(["a.csv", "b.csv", "--labels", "window,headless", "--from", "0", "--to", "61.3", "-o", "two.png"],
            build, tmp_path)
    assert r.returncode == 0, r.stderr
    assert is_png(tmp_path / "two.png")


@pytest.mark.parametrize("args, message", [
    (["t.csv", "tel.csv"], "tel.csv is a telemetry file among traces"),
    (["tel.csv", "--telemetry", "tel.csv"], "--telemetry adds a trace's own telemetry"),
    (["tel.csv", "--track", "square"], "a telemetry file holds no positions"),
    (["tel.csv", "--labels", "a,b"], "--labels names 2 runs for 1 traces"),
    (["bad-tel.csv"], "bad-tel.csv line 2: not a telemetry line"),
    (["blank-tel.csv"], "is neither a trace of redeze-headless"),
])
def test_telemetry_files_refused_with_one_line(build, tmp_path, args, message):
    (tmp_path / "t.csv").write_text(trace_text(NEW_HEADER, 5))
    (tmp_path / "tel.csv").write_text(telemetry_text(5))
    (tmp_path / "bad-tel.csv").write_text(telemetry_text(1) + "1;2;3;\r\n")
    (tmp_path / "blank-tel.csv").write_text("\r\n" + telemetry_text(1))
    r = run(args, build, tmp_path)
    assert r.returncode == 2, r.stderr
    assert len(r.stderr.splitlines()) == 1 and message in r.stderr, r.stderr
    assert not any(name.endswith(".png") for name in os.listdir(tmp_path))


@pytest.mark.parametrize("module", ["the build's module", "no module"])
def test_the_picture_is_never_written_over_an_input_nor_a_device(build, tmp_path, module):
    # With the real build's module (the programs' rule), and with a build
    # that has none (the rule's same-file and not-a-file parts in Python).
    build_dir = os.environ["REDEZE_BUILD_DIR"] if module == "the build's module" else build
    (tmp_path / "a.csv").write_text(trace_text(NEW_HEADER, 40))
    before = (tmp_path / "a.csv").read_bytes()
    for output, message in [("a.csv", "a trace and -o both name 'a.csv'"),
                            ("./a.csv", "'a.csv' and -o './a.csv' are the same file"),
                            ("/dev/null", "-o '/dev/null' is ")]:
        r = run(["a.csv", "-o", output], build_dir, tmp_path)
        assert r.returncode == 2 and message in r.stderr and r.stderr.count("\n") <= 2, r.stderr
        assert (tmp_path / "a.csv").read_bytes() == before
    assert sorted(f for f in os.listdir(tmp_path) if f != "build") == ["a.csv"]


def test_a_track_alone(build, tmp_path):
    r = run(["--track", "square", "-o", "square.png"], build, tmp_path)
    assert r.returncode == 0, r.stderr
    assert is_png(tmp_path / "square.png")


def built_tracks():
    folder = os.environ.get("REDEZE_BUILD_DIR", "")
    tracks = os.path.join(folder, "tracks")
    if not folder or not os.path.isdir(tracks):
        return []
    return sorted(name[:-4] for name in os.listdir(tracks) if name.endswith(".pk3"))


@pytest.mark.skipif(not built_tracks(), reason="REDEZE_BUILD_DIR has no track archives")
@pytest.mark.parametrize("track", built_tracks() or ["none"])
def test_the_builds_own_tracks(track, tmp_path):
    r = run(["--track", track, "-o", "t.png"], os.environ["REDEZE_BUILD_DIR"], tmp_path)
    assert r.returncode == 0, r.stderr
    assert is_png(tmp_path / "t.png")


OVAL = {
    "format": "redeze-track 1", "name": "oval", "width_mm": 1400,
    "origin": {"x_mm": 0, "z_mm": 0, "heading_deg": 0},
    "pieces": [{"straight_mm": 5000}, {"radius_mm": 1500, "left_deg": 180},
               {"straight_mm": 5000}, {"radius_mm": 1500, "left_deg": 180}],
}


@pytest.mark.skipif(not built_tracks(), reason="REDEZE_BUILD_DIR has no track archives")
def test_a_description_is_built_with_redeze_track_and_drawn(tmp_path):
    (tmp_path / "oval.json").write_text(json.dumps(OVAL))
    r = run(["--track", "oval.json", "-o", "oval.png"], os.environ["REDEZE_BUILD_DIR"], tmp_path)
    assert r.returncode == 0, r.stderr
    assert r.stderr == ""
    assert is_png(tmp_path / "oval.png")
    assert sorted(os.listdir(tmp_path)) == ["oval.json", "oval.png"], "nothing else left behind"
    refused = dict(OVAL, width_mm=5)
    (tmp_path / "bad.json").write_text(json.dumps(refused))
    r = run(["--track", "bad.json", "-o", "bad.png"], os.environ["REDEZE_BUILD_DIR"], tmp_path)
    assert r.returncode == 2
    assert r.stderr == "plot: bad.json: line 1: width_mm 5 is out of range (200 to 10000)\n"
    assert not (tmp_path / "bad.png").exists()


@pytest.mark.skipif(not built_tracks(), reason="REDEZE_BUILD_DIR has no track archives")
def test_a_runners_trace_is_drawn_on_its_track_and_refused_on_another(tmp_path):
    build = os.environ["REDEZE_BUILD_DIR"]
    ran = subprocess.run([os.path.join(build, "redeze-headless"), "--track", "narrows", "--seconds", "3", "--trace",
                          "t.csv", "--telemetry", "tel.csv"], cwd=tmp_path, capture_output=True, text=True,
                         timeout=120)
    assert ran.returncode == 0, ran.stderr
    facts = plot.trace_facts(str(tmp_path / "t.csv"))
    assert facts["track"] == "narrows" and facts["vehicle"] == "model-car"
    # The script's fingerprint of each built track is the simulator's.
    layout = plot.read_layout(os.path.join(build, "track_layout.json"))
    walls = {t: plot.walls_fingerprint(plot.Archive(os.path.join(build, "tracks", t + ".pk3")), layout)
             for t in built_tracks()}
    assert facts["walls"] == walls["narrows"]
    assert len(set(walls.values())) == len(walls)

    r = run(["t.csv", "-o", "own.png"], build, tmp_path)
    assert r.returncode == 0 and r.stderr == "", r.stderr
    r = run(["t.csv", "--track", "default", "-o", "other.png"], build, tmp_path)
    assert r.returncode == 2
    assert r.stderr == (f"plot: t.csv was driven on the track 'narrows' (walls {walls['narrows']}), not on "
                        f"default.pk3's (walls {walls['default']}): draw it with --track narrows or the --archive "
                        "it was driven on\n")
    assert not (tmp_path / "other.png").exists()


@pytest.mark.skipif(not built_tracks(), reason="REDEZE_BUILD_DIR has no track archives")
def test_the_race_grid_is_the_runners(monkeypatch):
    monkeypatch.setattr(plot, "BUILD", os.environ["REDEZE_BUILD_DIR"])
    poses, why = plot.grid_poses(os.path.join(os.environ["REDEZE_BUILD_DIR"], "sim.pk3"))
    assert why is None
    assert len(poses) == 8
    assert poses[0] == (1, 8600.0, -5000.0, 0.0)


# --- bad input -------------------------------------------------------------------

def bad_inputs(tmp_path):
    """(what, arguments) pairs; files made in tmp_path."""
    (tmp_path / "good.csv").write_text(trace_text(NEW_HEADER, 3))
    (tmp_path / "folder.csv").mkdir()
    (tmp_path / "binary.csv").write_bytes(bytes(range(256)) * 4)
    (tmp_path / "header.csv").write_text("time,x,z\n1,2,3\n")
    (tmp_path / "number.csv").write_text(trace_text(OLD_HEADER, 3).replace("700.0", "seven", 1))
    (tmp_path / "columns.csv").write_text(trace_text(OLD_HEADER, 3) + "1,2,3\n")
    (tmp_path / "infinite.csv").write_text(trace_text(OLD_HEADER, 3).replace("700.0", "inf", 1))
    (tmp_path / "empty.csv").write_text("")
    (tmp_path / "tel.csv").write_text("not;telemetry\n")
    (tmp_path / "not-a-zip.pk3").write_text("hello")
    write_archive(tmp_path / "no-border.pk3", drop={"bordure v2.STL"})
    write_archive(tmp_path / "short-stl.pk3", members={"bordure v2.STL": stl(square(0, 0, 1, 1))[:120]})
    write_archive(tmp_path / "count.pk3", centre_line=CENTRE_LINE.replace("points 4", "points 5"))
    write_archive(tmp_path / "magic.pk3", centre_line=CENTRE_LINE.replace("redeze-centre-line 1", "centre 1"))
    write_archive(tmp_path / "repeat.pk3", centre_line=CENTRE_LINE.replace("0 3000\n", "0 0\n"))
    write_archive(tmp_path / "word.pk3", centre_line=CENTRE_LINE.replace("3000 0\n", "3000 zero\n"))
    (tmp_path / "layout.json").write_text("{not json")
    (tmp_path / "other.json").write_text(json.dumps({"format": "something else"}))
    archive = str(tmp_path / "build" / "tracks" / "square.pk3")
    race_folder = tmp_path / "race-without-traces"
    race_folder.mkdir()
    race_results(race_folder, trace=False)
    (tmp_path / "race-keys.json").write_text(json.dumps({"cars": [{"car": 1}]}))
    return [
        ("race without traces", ["--race", str(race_folder / "race.json")]),
        ("race file without its keys", ["--race", "race-keys.json"]),
        ("race file not JSON", ["--race", "layout.json"]),
        ("race with a trace too", ["good.csv", "--race", str(race_folder / "race.json")]),
        ("missing trace", ["nothing.csv"]),
        ("trace is a folder", ["folder.csv"]),
        ("binary trace", ["binary.csv"]),
        ("other header", ["header.csv"]),
        ("empty trace", ["empty.csv"]),
        ("word for a number", ["number.csv"]),
        ("infinite number", ["infinite.csv"]),
        ("short line", ["columns.csv"]),
        ("labels for two runs, one trace", ["good.csv", "--labels", "a,b"]),
        ("telemetry with two traces", ["good.csv", "good.csv", "--telemetry", "tel.csv"]),
        ("missing telemetry", ["good.csv", "--telemetry", "nothing.csv"]),
        ("bad telemetry", ["good.csv", "--telemetry", "tel.csv"]),
        ("missing archive", ["good.csv", "--archive", "nothing.pk3"]),
        ("archive not a ZIP", ["good.csv", "--archive", "not-a-zip.pk3"]),
        ("archive is a folder", ["good.csv", "--archive", "folder.csv"]),
        ("archive without walls", ["good.csv", "--archive", "no-border.pk3", "--layout", "../build_layout"]),
        ("truncated mesh", ["--archive", "short-stl.pk3"]),
        ("centre line count", ["--archive", "count.pk3"]),
        ("centre line magic", ["--archive", "magic.pk3"]),
        ("centre line repeats a point", ["--archive", "repeat.pk3"]),
        ("centre line word", ["--archive", "word.pk3"]),
        ("unknown track", ["--track", "nowhere"]),
        ("layout not JSON", ["--archive", archive, "--layout", "layout.json"]),
        ("layout of something else", ["--archive", archive, "--layout", "other.json"]),
        ("missing layout", ["--archive", archive, "--layout", "nothing.json"]),
        ("unknown option", ["good.csv", "--colour", "red"]),
        ("archive and track", ["good.csv", "--archive", archive, "--track", "square"]),
        ("unwritable output", ["good.csv", "--track", "square", "-o", "no/such/folder/out.png"]),
    ]


def race_results(tmp_path, cars=3, trace=True):
    """A race's results file as redeze-headless --car writes it, with each car's trace beside it."""
    entries = []
    for n in range(1, cars + 1):
        name = "t.csv" if n == 1 else f"t.car{n}.csv"
        (tmp_path / name).write_text(trace_text(NEW_HEADER, 5 + n))
        entries.append({"car": n, "position": cars + 1 - n, "autopilot": "basic" if n < 3 else "/x/libmine.so",
                        "trace": name if trace else None})
    results = {"cars": entries, "archive": "gone.pk3",
               "car_contact_episodes": [{"time_s": 0.1, "cars": [1, 2], "behind": 2, "x_mm": 0.0, "z_mm": 150.0}]}
    (tmp_path / "race.json").write_text(json.dumps(results))
    return tmp_path / "race.json"


def test_a_race_draws_every_cars_line_and_the_car_contacts(build, tmp_path):
    race_results(tmp_path)
    r = run(["--race", "race.json", "--track", "square"], build, tmp_path)
    assert r.returncode == 0, r.stderr
    assert is_png(tmp_path / "race.png")
    cars, contacts, archive = plot.read_race(str(tmp_path / "race.json"))
    assert [(n, label) for n, label, _ in cars] == [(1, "car 1 (P3, basic)"), (2, "car 2 (P2, basic)"),
                                                    (3, "car 3 (P1, libmine.so)")]
    assert cars[1][2] == str(tmp_path / "t.car2.csv")  # found beside the results
    assert contacts == [(0.0, 150.0)] and archive == "gone.pk3"


def test_bad_input_gives_one_line_and_exit_code_2(build, tmp_path, monkeypatch, capsys):
    # Run in this process, one case after the other: any exception other than
    # the exit would fail the test as a traceback would.
    monkeypatch.chdir(tmp_path)
    monkeypatch.setattr(plot, "BUILD", str(build))
    layout = tmp_path / "build" / "track_layout.json"
    failures = []
    for what, args in bad_inputs(tmp_path):
        args = [str(layout) if a == "../build_layout" else a for a in args]
        monkeypatch.setattr(sys, "argv", ["plot"] + args)
        with pytest.raises(SystemExit) as exit:
            plot.main()
        plot.plt.close("all")
        err = capsys.readouterr().err
        lines = err.splitlines()
        if exit.value.code != 2 or len(lines) != 1 or not lines[0].startswith("plot: "):
            failures.append(f"{what}: exit {exit.value.code}, stderr {err!r}")
    assert not failures, "\n".join(failures)


def test_bad_input_in_a_process_of_its_own(build, tmp_path):
    (tmp_path / "binary.csv").write_bytes(bytes(range(256)))
    r = run(["binary.csv"], build, tmp_path)
    assert r.returncode == 2
    assert r.stderr.startswith("plot: ") and len(r.stderr.splitlines()) == 1, r.stderr


def test_a_track_outside_any_build_needs_a_layout(tmp_path, monkeypatch, capsys):
    archive = write_archive(tmp_path / "alone.pk3")
    monkeypatch.setattr(plot, "BUILD", str(tmp_path / "empty-build"))
    monkeypatch.setattr(sys, "argv", ["plot", "--archive", archive])
    with pytest.raises(SystemExit) as exit:
        plot.main()
    err = capsys.readouterr().err
    assert exit.value.code == 2
    assert "track_layout.json" in err and len(err.splitlines()) == 1
