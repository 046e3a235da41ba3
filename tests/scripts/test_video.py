"""scripts/video's own command line, before it builds or starts anything:
--help is its usage and description (exit 0), too few arguments a usage
error (exit 64). The videos themselves are tested under Xvfb
(tests/e2e/test_video.py)."""

import os
import subprocess

import pytest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
VIDEO = os.path.join(REPO, "scripts", "video")


@pytest.mark.parametrize("args, code, stream", [
    (["--help"], 0, "stdout"),
    (["-h"], 0, "stdout"),
    ([], 64, "stderr"),
    (["run.replay"], 64, "stderr"),
])
def test_usage(tmp_path, args, code, stream):
    result = subprocess.run([VIDEO, *args], cwd=tmp_path, capture_output=True, text=True, timeout=60)
    assert result.returncode == code
    assert getattr(result, stream).startswith("usage: scripts/video [--still SECONDS")
    if code == 0:
        assert "Makes an MP4 video of a recorded run" in result.stdout
    assert not os.listdir(tmp_path)


@pytest.mark.parametrize("out, message", [
    ("run.replay", "video: RUN 'run.replay' and OUT 'run.replay' are the same file"),
    ("./run.replay", "video: RUN 'run.replay' and OUT './run.replay' are the same file"),
    ("/dev/null", "video: OUT '/dev/null' is not a file"),
])
def test_a_still_is_never_written_over_the_run_nor_a_device(tmp_path, out, message):
    (tmp_path / "run.replay").write_bytes(b"a recorded run")
    result = subprocess.run([VIDEO, "--still", "1", "run.replay", out], cwd=tmp_path, capture_output=True, text=True,
                            timeout=60)
    assert result.returncode == 64 and result.stderr.startswith(message), result.stderr
    assert (tmp_path / "run.replay").read_bytes() == b"a recorded run"
    assert os.listdir(tmp_path) == ["run.replay"]
