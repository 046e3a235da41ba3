"""What redeze.Env and redeze.VectorEnv share: their common options, the
caller's numpy Generator, and use as a context manager."""

import numpy as np

from redeze import render


class EnvCommon(render.Rendering):
    """A mixin; the class using it sets _np_random_seed and defines close()
    (and what redeze.render.Rendering asks for)."""

    # Gymnasium's attribute: gymnasium.make has not registered the
    # environment (its EnvSpec record is None).
    spec = None

    def _take_options(self, options):
        """Keeps the environment's options (redeze.EnvOptions, checked) and
        the attributes they give."""
        self.options = options
        self.frame_ms = options.frame_ms
        self.lap_timeout_s = options.lap_timeout_s
        self.on_contact = options.on_contact
        self.contact_penalty = options.contact_penalty
        self.track = options.track if options.archive is None else None
        # A generated track's cars start on the template archive and move to
        # their first track at once (redeze/random_tracks.py).
        self.track_difficulty = options.track_difficulty
        self.archive = options.track_archive
        self._np_random = None

    def _new_seed(self, seed):
        """The caller's Generator starts again from seed at its next use."""
        self._np_random = None
        self._np_random_seed = seed

    @property
    def unwrapped(self):
        """The environment itself (Gymnasium's attribute for the environment
        under its wrappers: there are none)."""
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
        """The seed np_random starts from: the latest seed given to the
        constructor or reset() (a VectorEnv's first car's)."""
        return self._np_random_seed

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
