"""The environments' render modes and replays: rgb_array pictures (shape,
what they show, the driven line starting again with an episode), a
Gymnasium-style video recorder on them (Gymnasium's own RecordVideo where it
is installed), save_replay's file against the runner's --record of the same
run, VectorEnv's chosen car, and the options' bad values."""

import os
import subprocess

import numpy as np
import pytest

import redeze

BLUE = np.array([32, 110, 232], dtype=np.uint8)  # the driven line
BODY = np.array([16, 16, 16], dtype=np.uint8)


def count(image, colour):
    return int(np.all(image == colour, axis=2).sum())


def drive(env, steps):
    obs, info = env.reset()
    for _ in range(steps):
        obs, reward, terminated, truncated, info = env.step(redeze.basic_law(obs))
    return obs, info


def test_rgb_array_pictures_show_the_car_and_its_driven_line():
    with redeze.Env("default", render_mode="rgb_array") as env:
        assert env.render_mode == "rgb_array"
        assert env.metadata["render_modes"] == ["human", "rgb_array"]
        assert env.metadata["render_fps"] == pytest.approx(62.5)
        env.reset()
        first = env.render()
        assert first.shape == (480, 480, 3) and first.dtype == np.uint8
        assert count(first, BODY) > 0 and count(first, BLUE) == 0
        drive(env, 300)
        later = env.render()
        assert count(later, BLUE) > 300, "the driven line grew"
        assert count(later, BODY) > 0
        env.reset()
        assert count(env.render(), BLUE) == 0, "a new episode starts its line again"
        env.render_size = (320, 200)
        assert env.render().shape == (200, 320, 3)
        env.render_size = (0, 10)
        with pytest.raises(ValueError, match="render_size"):
            env.render()


def test_without_a_render_mode_nothing_is_drawn_nor_kept():
    with redeze.Env("default") as env:
        drive(env, 10)
        assert env.render() is None
        with pytest.raises(RuntimeError, match="record=True"):
            env.save_replay("never.replay")


class RecordingStandIn:
    """What Gymnasium's RecordVideo asks of an environment: render_mode
    "rgb_array", render() after reset() and after each step() giving frames
    of one shape, and metadata["render_fps"] for the video's rate; the
    frames written to an MP4 file by ffmpeg as moviepy would."""

    def __init__(self, env, path):
        assert env.render_mode == "rgb_array"
        self.env, self.path, self.frames = env, path, []

    def reset(self, **kwargs):
        result = self.env.reset(**kwargs)
        self.frames.append(self.env.render())
        return result

    def step(self, action):
        result = self.env.step(action)
        self.frames.append(self.env.render())
        return result

    def close(self):
        height, width, _ = self.frames[0].shape
        assert all(f.shape == (height, width, 3) and f.dtype == np.uint8 for f in self.frames)
        fps = self.env.metadata["render_fps"]
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size",
                        f"{width}x{height}", "-framerate", str(fps), "-i", "-", "-pix_fmt", "yuv420p", self.path],
                       input=b"".join(f.tobytes() for f in self.frames), check=True, timeout=120)
        self.env.close()


def frames_in(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=nb_read_frames", "-of", "csv=p=0", path], stdout=subprocess.PIPE, check=True)
    return int(out.stdout.decode().strip())


def test_a_video_recorder_records_every_step(tmp_path):
    recorder = RecordingStandIn(redeze.Env("default", render_mode="rgb_array"), str(tmp_path / "episode.mp4"))
    obs, info = recorder.reset()
    for _ in range(40):
        obs, *_ = recorder.step(redeze.basic_law(obs))
    recorder.close()
    assert frames_in(str(tmp_path / "episode.mp4")) == 41


def test_gymnasiums_own_recorder_where_it_is_installed(tmp_path):
    gymnasium = pytest.importorskip("gymnasium")
    pytest.importorskip("moviepy")
    env = gymnasium.wrappers.RecordVideo(redeze.Env("default", render_mode="rgb_array"), str(tmp_path),
                                         episode_trigger=lambda episode: True)
    obs, info = env.reset()
    for _ in range(30):
        obs, *_ = env.step(redeze.basic_law(obs))
    env.close()
    assert any(name.endswith(".mp4") for name in os.listdir(tmp_path))


def test_save_replay_writes_the_runners_replay_file(build, tmp_path):
    steps = 250
    runner = tmp_path / "runner.replay"
    subprocess.run([os.path.join(build, "redeze-headless"), "--seconds", str(steps * 16 / 1000), "--record",
                    str(runner), "--archive", os.path.join(build, "sim.pk3"), "--telemetry",
                    str(tmp_path / "t.csv")], check=True, stdout=subprocess.DEVNULL)
    with redeze.Env(archive=os.path.join(build, "sim.pk3"), record=True) as env:
        drive(env, steps)
        env.save_replay(tmp_path / "env.replay")
    ours, theirs = (tmp_path / "env.replay").read_bytes(), runner.read_bytes()
    assert ours.startswith(b"redeze-replay 1\n")
    header = int.from_bytes(ours[16:20], "little")
    assert len(ours) == header + 80 * steps
    assert ours == theirs, "the basic law in Python drives the runner's run, frame for frame"
    assert not os.path.exists(str(tmp_path / "env.replay") + ".part")
    with redeze.Env("default", record=True) as env:
        drive(env, 5)
        with pytest.raises(OSError):
            env.save_replay(tmp_path / "no" / "such" / "folder.replay")
        assert not os.path.exists(tmp_path / "no")


def test_a_vector_env_draws_and_saves_its_chosen_car(tmp_path):
    env = redeze.VectorEnv(3, render_mode="rgb_array", num_threads=1)
    obs, infos = env.reset()
    for _ in range(120):
        obs, *_ = env.step(np.array([redeze.basic_law(o) for o in obs]))
    assert count(env.render(), BLUE) > 100
    env.render_car = 2
    assert count(env.render(), BLUE) == 0, "car 2's line starts when it is chosen"
    env.save_replay(tmp_path / "two.replay")
    with pytest.raises(RuntimeError, match="record=True"):
        env.save_replay(tmp_path / "one.replay", car=1)
    with pytest.raises(ValueError, match="render_car must be a car from 0 to 2"):
        env.render_car = 3
    env.close()

    env = redeze.VectorEnv(2, record=True, num_threads=1)
    obs, infos = env.reset()
    for _ in range(20):
        obs, *_ = env.step(np.array([redeze.basic_law(o) for o in obs]))
    env.save_replay(tmp_path / "one.replay", car=1)
    data = (tmp_path / "one.replay").read_bytes()
    assert len(data) == int.from_bytes(data[16:20], "little") + 80 * 20
    assert env.render() is None
    env.close()


@pytest.mark.parametrize("options, message", [
    ({"render_mode": "ansi"}, "render_mode must be None, 'human' or 'rgb_array'"),
    ({"record": 1}, "record must be True or False"),
])
def test_bad_render_options_are_value_errors(options, message):
    with pytest.raises(ValueError, match=message):
        redeze.Env("default", **options)
    with pytest.raises(ValueError, match=message):
        redeze.VectorEnv(2, **options)


def test_a_race_draws_its_followed_car_and_the_others():
    others = np.array([86, 96, 128], dtype=np.uint8)
    env = redeze.RaceEnv(cars=1, opponents=[None, None], laps=1, render_mode="rgb_array")
    assert env.metadata["render_modes"] == ["human", "rgb_array"]
    obs, infos = env.reset()
    for _ in range(150):
        obs, *_ = env.step({"car_1": redeze.basic_law(obs["car_1"])})
    picture = env.render()
    assert picture.shape == (480, 480, 3)
    assert count(picture, others) > 0, "the two opponents"
    assert count(picture, BLUE) > 50, "car 1's driven line"
    env.render_car = 2
    assert count(env.render(), others) > 0
    env.close()
    with pytest.raises(ValueError, match="render_mode must be None, 'human' or 'rgb_array'"):
        redeze.RaceEnv(cars=1, render_mode="movie")
