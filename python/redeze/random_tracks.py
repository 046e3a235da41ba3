"""Generated tracks for redeze.Env and redeze.VectorEnv: track="random" (easy
tracks), "random:medium" or "random:hard" draws a new track for each episode.

After reset(seed=s) the k-th episode (k = 0, 1, ...) drives the generated
track of seed (s + k * 2654435769) mod 2**32, the track `redeze-track random
SEED --difficulty D` writes; reset(options={"track_seed": t}) drives track t
in the next episode instead, and the stream then goes on. info["track_seed"]
names the episode's track. The track is generated and loaded when the
episode begins (a few milliseconds); steps cost nothing more.
"""

import numbers

from redeze import _redeze, tracks

DIFFICULTIES = ("easy", "medium", "hard")
STREAM_STEP = _redeze.TRACK_STREAM_STEP


def difficulty_of(track):
    """The difficulty a track name asks for ("random" is easy), or None for a track of files."""
    if not isinstance(track, str) or not (track == "random" or track.startswith("random:")):
        return None
    difficulty = track[len("random:"):] if ":" in track else "easy"
    if difficulty not in DIFFICULTIES:
        raise ValueError(f"track {track!r}: generated tracks are 'random', 'random:medium' or 'random:hard'")
    return difficulty


def template_archive():
    """The archive whose settings, fonts and textures generated tracks take: the default track's."""
    return tracks.archive_of("default")


def track_seed_value(value, name="track_seed"):
    """A track seed: a whole number from 0 to 4294967295."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral) or not 0 <= value <= 0xFFFFFFFF:
        raise ValueError(f"{name} must be a whole number from 0 to 4294967295, not {value!r}")
    return int(value)


def track_seed_option(options, difficulty, cars=None):
    """The track seed(s) that reset()'s options (checked already) choose, or
    None; ValueError for a track seed without generated tracks or one that is
    not a seed. With cars, one seed (car i then gets seed + i) or a sequence
    of one per car."""
    if "track_seed" not in options:
        return None
    if difficulty is None:
        raise ValueError("the option 'track_seed' needs a generated track (track='random')")
    value = options["track_seed"]
    if cars is None:
        return track_seed_value(value)
    if isinstance(value, numbers.Integral) and not isinstance(value, bool):
        first = track_seed_value(value)
        return [(first + i) % 2**32 for i in range(cars)]
    try:
        values = list(value)
    except TypeError:
        raise ValueError(f"track_seed must be a track seed or one per car ({cars}), not {value!r}") from None
    if len(values) != cars:
        raise ValueError(f"track_seed needs one seed per car ({cars}), not {len(values)}")
    return [track_seed_value(v, "each track_seed") for v in values]


def generated_track(seed, difficulty="easy"):
    """The generated track of seed: its name, its description file's text
    (for redeze-track build) and its facts (length_mm, width_mm, ...)."""
    if difficulty not in DIFFICULTIES:
        raise ValueError(f"difficulty must be one of {', '.join(DIFFICULTIES)}, not {difficulty!r}")
    return _redeze.generated_track(track_seed_value(seed, "seed"), difficulty)
