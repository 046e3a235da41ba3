"""The environments' observation and action spaces.

Where Gymnasium is installed, `Box` is `gymnasium.spaces.Box` itself, so that
Gymnasium's wrappers and checkers, which test `isinstance(space, Box)`,
accept the environments; elsewhere it is the small class below with the
same attributes (low, high, shape, dtype) and methods (sample, contains,
seed).
"""

import numpy as np

try:
    from gymnasium.spaces import Box  # noqa: F401
except ImportError:

    class Box:
        """A box of R^n: every element between its low and high bound (inclusive)."""

        def __init__(self, low, high, shape=None, dtype=np.float32, seed=None):
            self.dtype = np.dtype(dtype)
            if shape is None:
                shape = np.shape(low) if np.ndim(low) else np.shape(high)
            self.shape = tuple(int(n) for n in shape)
            self.low = np.full(self.shape, low, dtype=self.dtype)
            self.high = np.full(self.shape, high, dtype=self.dtype)
            if np.any(self.low > self.high):
                raise ValueError("a Box's low bound must not exceed its high bound")
            self._np_random = np.random.default_rng(seed)

        @property
        def np_random(self):
            """The numpy Generator that sample() draws from (seed() starts it anew)."""
            return self._np_random

        def seed(self, seed=None):
            """Seeds the generator of sample(); returns [seed]."""
            self._np_random = np.random.default_rng(seed)
            return [seed]

        def sample(self):
            """A point drawn uniformly from the box (its bounds are finite)."""
            return self._np_random.uniform(self.low, self.high).astype(self.dtype)

        def contains(self, x):
            """Whether x has the box's shape, converts to its dtype and lies within the bounds."""
            try:
                x = np.asarray(x)
            except (TypeError, ValueError):
                return False
            if x.shape != self.shape or not np.can_cast(x.dtype, self.dtype, casting="same_kind"):
                return False
            return bool(np.all(x >= self.low) and np.all(x <= self.high))

        def __contains__(self, x):
            return self.contains(x)

        def __eq__(self, other):
            return (
                isinstance(other, Box)
                and self.shape == other.shape
                and self.dtype == other.dtype
                and np.array_equal(self.low, other.low)
                and np.array_equal(self.high, other.high)
            )

        def __repr__(self):
            return f"Box({self.low.min()}, {self.high.max()}, {self.shape}, {self.dtype})"


# Bounds of an observation [left, right, front, top, speed]: the lidar
# readings are the distance to the hit (at most the 6000 mm beam) plus
# Gaussian noise of 50 mm deviation, which the generator cannot draw beyond
# about 12 deviations, or 0 for no echo; the speed never exceeds the motion
# model's top speed of about 12600 mm/s.
OBSERVATION_LOW = np.array([-1000.0, -1000.0, -1000.0, -1000.0, 0.0], dtype=np.float32)
OBSERVATION_HIGH = np.array([7000.0, 7000.0, 7000.0, 7000.0, 13000.0], dtype=np.float32)


def observation_space(cars=None):
    """The space of one car's observation (5,), or of `cars` of them (cars, 5); mm and mm/s, float32."""
    if cars is None:
        return Box(OBSERVATION_LOW, OBSERVATION_HIGH, (5,), np.float32)
    return Box(np.tile(OBSERVATION_LOW, (cars, 1)), np.tile(OBSERVATION_HIGH, (cars, 1)), (cars, 5), np.float32)


def action_space(cars=None):
    """The space of one car's action (steering, throttle) (2,), or of `cars` of them (cars, 2); [-1, 1]."""
    shape = (2,) if cars is None else (cars, 2)
    return Box(-1.0, 1.0, shape, np.float32)
