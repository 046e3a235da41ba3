"""The tracks Env and VectorEnv find by name: the build's, then the user's tracks folder."""

import os
import shutil

import pytest

import redeze


def test_the_users_tracks_follow_the_builds_and_run_by_name(build, tmp_path, monkeypatch):
    shutil.copy(os.path.join(build, "tracks", "fast.pk3"), tmp_path / "hall.pk3")
    (tmp_path / "fast.pk3").write_bytes(b"not the build's fast track")
    monkeypatch.setenv("REDEZE_TRACKS", str(tmp_path))
    assert redeze.tracks.user_tracks_folder() == str(tmp_path)
    assert redeze.track_names() == ["default", "fast", "narrows", "technical", "hall"]
    hall = redeze.Env("hall")
    fast = redeze.Env("fast")  # the build's: a name of the build's wins
    try:
        assert hall.centre_line_length_mm == fast.centre_line_length_mm
    finally:
        hall.close()
        fast.close()
    with pytest.raises(ValueError, match=r"no track 'attic' \(tracks: default, fast, narrows, technical, hall\)"):
        redeze.Env("attic")


def test_without_a_home_there_is_no_users_folder(monkeypatch):
    for name in ("REDEZE_TRACKS", "XDG_DATA_HOME", "HOME"):
        monkeypatch.delenv(name, raising=False)
    assert redeze.tracks.user_tracks_folder() is None
    assert redeze.track_names() == ["default", "fast", "narrows", "technical"]
