"""Where the build's track archives are.

The package lives in BUILD/python/redeze, so the build folder is two levels
above this file; the environment variable REDEZE_BUILD_DIR names another.
Tracks are BUILD/tracks/NAME.pk3, then NAME.pk3 in the user's tracks folder
(the manual's docs/guides/own-tracks.md); BUILD/sim.pk3 is the default track's
archive as the windowed program mounts it. A package installed with pip
(pyproject.toml) holds its archives in redeze/tracks beside this file.
"""

import os

from redeze import _redeze


def build_folder():
    """The build folder whose archives are used: $REDEZE_BUILD_DIR, else the one this package was built in."""
    return os.environ.get("REDEZE_BUILD_DIR") or os.path.dirname(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    )


INSTALLED_TRACKS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tracks")


def tracks_folder():
    """The folder of the track archives: BUILD/tracks, or the installed package's own."""
    if not os.environ.get("REDEZE_BUILD_DIR") and os.path.isdir(INSTALLED_TRACKS):
        return INSTALLED_TRACKS
    return os.path.join(build_folder(), "tracks")


def user_tracks_folder():
    """The user's own tracks folder ($REDEZE_TRACKS, else $XDG_DATA_HOME/redeze/tracks, else
    ~/.local/share/redeze/tracks), or None when none of these variables is set."""
    return _redeze.user_tracks_folder() or None


def _folders():
    """Where tracks are found by name: the build's, then the user's."""
    user = user_tracks_folder()
    return [tracks_folder()] + ([user] if user else [])


def track_names():
    """Names of the build's tracks, sorted (e.g. ['default', 'fast', 'narrows', 'technical']),
    then those of the user's tracks folder that the build has not."""
    return _redeze.track_names_in(_folders())


def archive_of(track="default", archive=None):
    """The archive to mount: `archive` when given (a path to a .pk3), else the named track's.

    ValueError, listing the tracks, for a track the build does not have; for an
    archive path that is not a file.
    """
    if archive is not None:
        archive = os.fspath(archive)
        if not os.path.isfile(archive):
            raise ValueError(f"no track archive '{archive}' (not a file)")
        return archive
    if not isinstance(track, str):
        raise ValueError(f"track must be a track's name (tracks: {', '.join(track_names())}), not {track!r}")
    return _redeze.track_archive_in(_folders(), track)


def plugin_host():
    """The host program of plug-ins in a process of their own (isolate=True):
    BUILD/redeze-plugin-host, or the installed package's own copy."""
    installed = os.path.join(os.path.dirname(os.path.abspath(__file__)), "redeze-plugin-host")
    if not os.environ.get("REDEZE_BUILD_DIR") and os.path.isfile(installed):
        return installed
    return os.path.join(build_folder(), "redeze-plugin-host")
