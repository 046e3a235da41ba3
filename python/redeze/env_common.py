"""What redeze.Env and redeze.VectorEnv share: their common options, the
caller's numpy Generator, and use as a context manager."""

import numpy as np

from redeze import random_tracks, render, tracks
from redeze import options as checks


class EnvCommon(render.Rendering):
    """A mixin; the class using it sets _np_random_seed and defines close()
    (and what redeze.render.Rendering asks for)."""

    # Gymnasium's attribute: gymnasium.make has not registered the
    # environment (its EnvSpec record is None).
    spec = None

    def _take_options(self, track, frame_ms, lap_timeout_s, on_contact, contact_penalty, archive, render_mode):
        """Checks and keeps the options both environments take (ValueError for
        a bad one); returns whether a wall contact ends the episode."""
        self.frame_ms = checks.frame_ms(frame_ms)
        self.lap_timeout_s = checks.positive_seconds(lap_timeout_s, "lap_timeout_s")
        self.on_contact = on_contact
        end_on_contact = checks.end_on_contact(on_contact)
        self.contact_penalty = checks.penalty(contact_penalty)
        render.check_mode(render_mode)
        self.track = track if archive is None else None
        # A generated track's cars start on the template archive and move to
        # their first track at once (redeze/random_tracks.py).
        self.track_difficulty = random_tracks.difficulty_of(track) if archive is None else None
        self.archive = random_tracks.template_archive() if self.track_difficulty else tracks.archive_of(track, archive)
        self._np_random = None
        return end_on_contact

    def _new_seed(self, seed):
        """The caller's Generator starts again from seed at its next use."""
        self._np_random = None
        self._np_random_seed = seed

    @property
    def unwrapped(self):
        return self

    @property
    def np_random(self):
        """A numpy Generator for the caller's own draws, seeded from the latest seed."""
        if self._np_random is None:
            self._np_random = np.random.default_rng(self._np_random_seed)
        return self._np_random

    @np_random.setter
    def np_random(self, value):
        self._np_random = value

    @property
    def np_random_seed(self):
        return self._np_random_seed

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
