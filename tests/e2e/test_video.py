#!/usr/bin/env python3
"""Videos of recorded runs: scripts/video (the program under the Xvfb that
scripts/run starts, as on a machine without a display) writes a 3-second
run as an MP4 video that ffprobe reads back with the frame count and size
it should have, and one of its frames shows the car at its recorded pose's
pixel. A video that cannot be written, or ffmpeg missing, ends the program
with one line and exit code 1, and leaves no video file behind."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import redeze_e2e as e2e  # noqa: E402
from test_replay import dark_near, pixels_of, record  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FPS = 10
FRAME_MS = 20
SECONDS = 3


def ffprobe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=nb_read_frames,width,height,r_frame_rate,codec_name", "-of", "default=nw=1", path],
                         stdout=subprocess.PIPE, check=True, timeout=120).stdout.decode()
    return dict(line.split("=", 1) for line in out.split())


def frame_of(path, n):
    """Video frame n as an e2e.Image."""
    ppm = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", "select=eq(n\\,%d)" % n, "-frames:v", "1",
                          "-f", "image2pipe", "-vcodec", "ppm", "-"], stdout=subprocess.PIPE, check=True,
                         timeout=120).stdout
    return e2e.Image.from_ppm(ppm)


def leftovers(video):
    """The temporary files of a video beside it (files/Coutput_set.h names them VIDEO.tmp-XXXXXX)."""
    folder, name = os.path.split(video)
    return [f for f in os.listdir(folder or ".") if f.startswith(name + ".tmp-") or f == name + ".part"]


def scenario(args, checks):
    folder = tempfile.mkdtemp(prefix="redeze-e2e-video-")
    try:
        archive = os.path.join(args.build_dir, "sim.pk3")
        replay, _, rows = record(args, folder, "run", archive, FRAME_MS, SECONDS)
        video = os.path.join(folder, "run.mp4")
        env = dict(os.environ)
        env.pop("DISPLAY", None)  # as on a machine without one: scripts/run starts Xvfb
        env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        env["REDEZE_BUILD_DIR"] = args.build_dir
        result = subprocess.run([os.path.join(ROOT, "scripts", "video"), replay, video, "--archive", archive,
                                 "--fps", str(FPS)], env=env, cwd=folder, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=600)
        out = result.stdout.decode(errors="replace")
        checks.require(result.returncode == 0 and os.path.isfile(video),
                       "scripts/video without a display writes the video (exit code 0)",
                       "exit %d; %s" % (result.returncode, result.stderr.decode(errors="replace")[-800:]))
        frames = SECONDS * FPS + 1
        info = ffprobe(video)
        checks.check(info.get("nb_read_frames") == str(frames) and info.get("r_frame_rate") == "%d/1" % FPS,
                     "the video has %d frames at %d fps (one at each 1/%d s of the 3 s run, both ends included)"
                     % (frames, FPS, FPS), repr(info))
        checks.check(info.get("width") == "1800" and info.get("height") == "1000" and info.get("codec_name") == "h264",
                     "the video is H.264 of 1800 x 1000", repr(info))
        checks.check("video: %s, %d frames of 1800 x 1000 at %d fps" % (video, frames, FPS) in out,
                     "the program says what it wrote", out[-400:])
        progress = [line for line in out.splitlines() if re.match(r"^video: \d+ % \(\d+ of \d+ frames\)$", line)]
        checks.check([line.split()[1] for line in progress] == [str(p) for p in range(10, 100, 10)],
                     "and how far it was at every tenth of the way, before", "\n".join(progress))
        checks.check(not leftovers(video), "no temporary file is left", repr(leftovers(video)))

        # Video frame 15 is at 1.5 s: recorded frame 75; frame 0 is the start.
        n = 15
        k = n * 1000 // (FPS * FRAME_MS)
        x, z = float(rows[k - 1][1]), float(rows[k - 1][2])
        car, start = pixels_of(args, archive, [(x, z), (8600, -5000)])
        middle, first = frame_of(video, n), frame_of(video, 0)
        checks.check(dark_near(middle, car) > dark_near(first, car) + 15 and
                     dark_near(first, start) > dark_near(middle, start) + 15,
                     "video frame %d shows the car at recorded frame %d's pixel %r, frame 0 at the start's %r"
                     % (n, k, car, start),
                     "%d / %d dark pixels at the car's place, %d / %d at the start's" % (
                         dark_near(middle, car), dark_near(first, car), dark_near(first, start),
                         dark_near(middle, start)))

        # Outputs that cannot be written, and ffmpeg missing.
        with e2e.Session(args, "video-bad", start=False) as s:
            redeze = os.path.join(args.build_dir, "redeze")
            no_ffmpeg = dict(s.xvfb.env())
            tools = os.path.join(folder, "tools")
            os.makedirs(tools)
            no_ffmpeg["PATH"] = tools
            cases = [
                (os.path.join(folder, "no", "such", "folder.mp4"), s.xvfb.env(),
                 "cannot write the video '%s': No such file or directory" % os.path.join(folder, "no", "such",
                                                                                          "folder.mp4")),
                (folder, s.xvfb.env(), "it is a folder"),
                (os.path.join(folder, "other.mp4"), no_ffmpeg, "--video needs ffmpeg, which is not on PATH"),
            ]
            for path, environment, reason in cases:
                result = subprocess.run([redeze, "--replay", replay, "--archive", archive, "--video", path],
                                        cwd=s.workdir, env=environment, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=120)
                err = result.stderr.decode(errors="replace")
                windows = s.x("xdotool", "search", "--name", "REDeze", check=False).stdout.split()
                checks.check(result.returncode == 1 and err.count("\n") == 1 and reason in err and not windows,
                             "--video %s: one line, exit 1, no window" % os.path.basename(path),
                             "exit %d, %r" % (result.returncode, err))
            # Nor may the video be the archive the replay plays on.
            with open(archive, "rb") as f:
                archive_bytes = f.read()
            result = subprocess.run([redeze, "--replay", replay, "--archive", archive, "--video", archive],
                                    cwd=s.workdir, env=s.xvfb.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    stdin=subprocess.DEVNULL, timeout=120)
            err = result.stderr.decode(errors="replace")
            with open(archive, "rb") as f:
                kept = f.read() == archive_bytes
            checks.check(result.returncode == 64 and err.count("\n") == 1 and "both name" in err and kept,
                         "--video naming the replay's archive: one line, exit 64, the archive as it was",
                         "exit %d, %r" % (result.returncode, err))
            checks.check(not os.path.exists(os.path.join(folder, "other.mp4")) and
                         not leftovers(os.path.join(folder, "other.mp4")),
                         "no video file is left behind")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    e2e.run_main("video", __doc__.split("\n")[0], scenario)
