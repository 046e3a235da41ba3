"""redeze.VectorEnv: n independent cars stepped by one call, with batched
numpy arrays, as Gymnasium's vector environments."""

import numbers

from redeze import _redeze, spaces
from redeze import options as checks
from redeze.env_common import EnvCommon

try:
    from gymnasium.vector import AutoresetMode as _AutoresetMode
    from gymnasium.vector import VectorEnv as _Base

    _NEXT_STEP = _AutoresetMode.NEXT_STEP
except ImportError:
    _Base = object
    _NEXT_STEP = "NextStep"


class VectorEnv(EnvCommon, _Base):
    """num_envs cars, each an independent redeze.Env, advanced together.

    step(actions) takes an (n, 2) array of (steering, throttle) rows and
    returns (observations (n, 5) float32, rewards (n,) float64, terminated (n,)
    bool, truncated (n,) bool, infos). infos is a dict of arrays, one value
    per car, with the keys of redeze.Env's info; each key K is paired with a
    mask "_K" (all true: every car reports every key), as Gymnasium's vector
    environments do. Rewards, termination and truncation are redeze.Env's.

    Autoreset, Gymnasium's "next step" mode (metadata["autoreset_mode"]):
    a car whose episode ended (terminated or truncated) at one step is reset
    by the next step instead of moving; that step ignores its action and
    returns its first observation, reward 0 and both flags false. It keeps
    its seed.

    Seeds: seed=S gives car i the seed S + i; a sequence gives one seed per
    car. reset(seed=...) takes the same forms; reset() keeps every car's seed.

    One call steps the cars one after another (in C++, without the GIL).
    Every car keeps its own time, and the cars on one track share its
    immutable data (walls, ray grids, centre line), loaded once.
    """

    def __init__(
        self,
        num_envs,
        track="default",
        frame_ms=16,
        seed=1,
        lap_timeout_s=60.0,
        on_contact="terminate",
        contact_penalty=10.0,
        archive=None,
        render_mode=None,
    ):
        if isinstance(num_envs, bool) or not isinstance(num_envs, numbers.Integral) or not 1 <= num_envs <= 4096:
            raise ValueError(f"num_envs must be a whole number from 1 to 4096, not {num_envs!r}")
        self.num_envs = int(num_envs)
        seeds = self._seeds(seed)
        end_on_contact = self._take_options(
            track, frame_ms, lap_timeout_s, on_contact, contact_penalty, archive, render_mode
        )
        self._new_seed(seeds[0])
        self.metadata = {"render_modes": [], "render_fps": 1000.0 / self.frame_ms, "autoreset_mode": _NEXT_STEP}
        self.single_observation_space = spaces.observation_space()
        self.single_action_space = spaces.action_space()
        self.observation_space = spaces.observation_space(self.num_envs)
        self.action_space = spaces.action_space(self.num_envs)
        self._fleet = None
        try:
            self._fleet = _redeze.Fleet(
                self.archive, self.frame_ms, seeds, self.lap_timeout_s, end_on_contact, self.contact_penalty
            )
        except RuntimeError as error:
            raise ValueError(str(error)) from None

    def reset(self, *, seed=None, options=None):
        """Every car to a new episode. Returns (observations (n, 5), infos)."""
        checks.reset_options(options)
        fleet = self._live()
        if seed is None:
            seeds = fleet.seeds
        else:
            seeds = self._seeds(seed)
            self._new_seed(seeds[0])
        return fleet.reset(seeds)

    def step(self, actions):
        """One frame for every car (see the class). ValueError, no car moved, for
        actions that are not an (n, 2) array of numbers or hold NaN."""
        return self._live().step(actions)

    def close(self, **kwargs):
        """Frees the cars; later calls do nothing."""
        self._fleet = None

    @property
    def closed(self):
        return self._fleet is None

    @property
    def seeds(self):
        """Each car's lidar noise seed."""
        return self._live().seeds

    @property
    def has_centre_line(self):
        return self._live().has_centre_line

    def laps(self, car):
        """Car `car`'s completed laps of its current episode, as redeze.Env.laps."""
        if isinstance(car, bool) or not isinstance(car, numbers.Integral) or not 0 <= car < self.num_envs:
            raise ValueError(f"car must be a whole number from 0 to {self.num_envs - 1}, not {car!r}")
        return self._live().laps(int(car))

    def _seeds(self, seed):
        if isinstance(seed, numbers.Integral) and not isinstance(seed, bool):
            first = checks.seed(seed)
            if first + self.num_envs - 1 > checks.SEED_MAX:
                raise ValueError(
                    f"seed must leave room for {self.num_envs} consecutive seeds (at most "
                    f"{checks.SEED_MAX - self.num_envs + 1}), not {seed!r}"
                )
            return [first + i for i in range(self.num_envs)]
        try:
            seeds = list(seed)
        except TypeError:
            raise ValueError(f"seed must be a whole number or one per car, not {seed!r}") from None
        if len(seeds) != self.num_envs:
            raise ValueError(f"seed must give one seed per car ({self.num_envs}), not {len(seeds)}")
        return [checks.seed(s, "each seed") for s in seeds]

    def _live(self):
        if self._fleet is None:
            raise RuntimeError("the environment is closed")
        return self._fleet

    def __str__(self):
        return f"<redeze.VectorEnv num_envs={self.num_envs} track={self.track or self.archive}>"

    __repr__ = __str__
