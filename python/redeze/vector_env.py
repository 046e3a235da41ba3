"""redeze.VectorEnv: n independent cars stepped by one call, with batched
numpy arrays, as Gymnasium's vector environments."""

import numbers

from redeze import _redeze, random_tracks, render, spaces
from redeze import options as checks
from redeze import vary as variations
from redeze.cpus import usable_cpus
from redeze.env_common import EnvCommon
from redeze.env_options import DEFAULT_MAX_EPISODE_STEPS, EnvOptions

try:
    from gymnasium.vector import AutoresetMode as _AutoresetMode
    from gymnasium.vector import VectorEnv as _Base

    _NEXT_STEP = _AutoresetMode.NEXT_STEP
except ImportError:
    _Base = object
    _NEXT_STEP = "NextStep"


class VectorEnv(EnvCommon, _Base):
    """num_envs cars, each an independent redeze.Env, stepped by a pool of
    C++ threads.

    step(actions) takes an (n, 2) array of (steering, throttle) rows and
    returns (observations (n, 5) float32, rewards (n,) float64, terminated (n,)
    bool, truncated (n,) bool, infos). infos is a dict of arrays, one value
    per car, with the keys of redeze.Env's info and "env_id" (int32, the car
    of each row); each key K is paired with a mask "_K" (all true: every car
    reports every key), as Gymnasium's vector environments do. Rewards,
    termination and truncation are redeze.Env's (max_episode_steps too:
    each car's episode is truncated after that many steps since its reset).

    Autoreset, Gymnasium's "next step" mode (metadata["autoreset_mode"]):
    a car whose episode ended (terminated or truncated) at one step is reset
    by the next step instead of moving; that step ignores its action and
    returns its first observation, reward 0 and both flags false. It keeps
    its seed.

    Seeds: seed=S gives car i the seed S + i; a sequence gives one seed per
    car. reset(seed=...) takes the same forms; reset() keeps every car's seed.

    vary: the cars' variation, as redeze.Env's; each car is drawn from its
    own seed. infos["vary"] is a structured array, one record per car
    ("preset", "file" for a vary file, each parameter), so
    infos["vary"]["drive_gain_mm_s2"] is every car's drive gain.

    Threads: num_threads C++ threads (default: the CPUs this process may
    use, redeze.usable_cpus(); at most one per car) step the cars, without
    the GIL. Every car keeps its own time and the cars on one track share
    only its immutable data (walls, ray grids, centre line), so each car's
    trajectory is the same, bit for bit, whatever the number of threads and
    the batch size.

    Asynchronous stepping, as EnvPool: send(actions, env_ids) hands cars
    their actions and returns at once; recv() waits for the first batch_size
    cars (default num_envs) to be done and returns their rows, ordered by car,
    in the form of step() (infos["env_id"] says which car each row is).
    step(actions) is send(actions) to every car followed by receiving every
    car, whatever batch_size is, and needs no car in flight. A car is sent
    again only after it was received; recv() needs batch_size cars in flight.

    Arrays: copy=True (the default) returns arrays that stay valid after the
    next call: each array has two buffers used in turn, and a buffer the
    caller still holds (the array, a view of it, the infos dict) when its
    turn comes again is left to the caller and replaced by a new one, so a
    loop that lets go of the previous step's arrays allocates nothing.
    copy=False returns the environment's own arrays, written in place by each
    step() or recv() (one set for step() and reset(), one for recv() when
    batch_size < num_envs): a caller that keeps them must copy them itself.
    The "_K" masks are read-only and shared in both modes.

    A car whose step fails (its telemetry or trace file cannot be written)
    makes recv() (or step()) raise RuntimeError with that car's error; it
    counts as received and fails again at each step until reset(). The other
    cars go on: those received in the same batch are returned first by the
    next recv(). With batch_size = num_envs, step() then needs a reset().

    telemetry / trace: None, or one path (or None) per car, as redeze.Env's;
    each reset starts them anew, close() writes them out.

    render_mode: None, "rgb_array" or "human", as redeze.Env's, for one car:
    render_car (default 0; set it to draw another, its driven line then
    starts there). record=True keeps every car's episode for
    save_replay(path, car).

    The options every environment takes (redeze.EnvOptions) are kept,
    checked, as `options`; every car has them. The cars are driven by their
    caller: they run no plug-in, so isolate changes nothing here.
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
        telemetry=None,
        trace=None,
        num_threads=None,
        batch_size=None,
        copy=True,
        vary=None,
        record=False,
        max_episode_steps=DEFAULT_MAX_EPISODE_STEPS,
        isolate=False,
        frame_timeout_s=10.0,
        **more,
    ):
        if isinstance(num_envs, bool) or not isinstance(num_envs, numbers.Integral) or not 1 <= num_envs <= 4096:
            raise ValueError(f"num_envs must be a whole number from 1 to 4096, not {num_envs!r}")
        self.num_envs = int(num_envs)
        seeds = self._seeds(seed)
        options = EnvOptions.of(
            "VectorEnv",
            dict(
                track=track,
                archive=archive,
                frame_ms=frame_ms,
                lap_timeout_s=lap_timeout_s,
                on_contact=on_contact,
                contact_penalty=contact_penalty,
                render_mode=render_mode,
                vary=vary,
                max_episode_steps=max_episode_steps,
                isolate=isolate,
                frame_timeout_s=frame_timeout_s,
            ),
            more,
        )
        self._take_options(options)
        telemetry = self._sinks(telemetry, "telemetry")
        trace = self._sinks(trace, "trace")
        if num_threads is None:
            num_threads = usable_cpus()
        self.num_threads = self._count(num_threads, "num_threads", 1024)
        if batch_size is None:
            batch_size = self.num_envs
        self.batch_size = self._count(batch_size, "batch_size", self.num_envs)
        if not isinstance(copy, bool):
            raise ValueError(f"copy must be True or False, not {copy!r}")
        self.copy = copy
        self._vary = options.vary
        self._vary_shown = False
        self._new_seed(seeds[0])
        render.check_record(record)
        self.metadata = {
            "render_modes": list(render.RENDER_MODES),
            "render_fps": 1000.0 / self.frame_ms,
            "autoreset_mode": _NEXT_STEP,
        }
        self.single_observation_space = spaces.observation_space()
        self.single_action_space = spaces.action_space()
        self.observation_space = spaces.observation_space(self.num_envs)
        self.action_space = spaces.action_space(self.num_envs)
        self._fleet = None
        try:
            self._fleet = _redeze.VectorEnv(
                options, seeds, telemetry, trace, self.num_threads, self.batch_size, copy
            )
        except RuntimeError as error:
            raise ValueError(str(error)) from None
        # The variation first: a generated track's start draws the car, and a
        # reset here would take the stream's first track.
        if self._vary is not None:
            self._fleet.set_variation(self._vary)
        if self.track_difficulty:
            self._fleet.use_random_tracks(self.track_difficulty, self.archive)
        elif self._vary is not None:
            self._fleet.reset(seeds)
        self._start_rendering(render_mode, record)

    def reset(self, *, seed=None, options=None):
        """Every car to a new episode. Returns (observations (n, 5), infos).
        Waits for the cars in flight first; results not yet received are dropped.
        options={"vary": V} makes every car's variation V from now on (each car
        drawn from its own seed). With a generated track (track="random") each
        car drives its own, a new one each episode; options={"track_seed": t}
        gives car i track t + i, or give one per car (redeze/random_tracks.py)."""
        options = checks.reset_options(options, ("vary", "track_seed") if self.track_difficulty else ("vary",))
        track_seeds = random_tracks.track_seed_option(options, self.track_difficulty, self.num_envs)
        fleet = self._live()
        if seed is None:
            seeds = fleet.seeds
        else:
            seeds = self._seeds(seed)
            self._new_seed(seeds[0])
            if self.track_difficulty:
                fleet.restart_tracks(seeds)
        if track_seeds is not None:
            fleet.choose_tracks(track_seeds)
        if "vary" in options:
            self._vary = variations.request(options["vary"])
            fleet.set_variation(self._vary)
        observations, infos = fleet.reset(seeds)
        if self.track_difficulty and self.render_mode is not None:
            # The drawn car's picture is of the track it was made on.
            self._picture = None
            self._window = None
        if self._vary is None and not self._vary_shown:
            return observations, infos
        drawn = variations.per_car(fleet.variations())
        self._set_episode_info({"vary": drawn} if drawn is not None else {})
        self._vary_shown = drawn is not None
        infos.pop("vary", None)
        infos.pop("_vary", None)
        if drawn is not None:
            infos["vary"] = drawn.copy() if self.copy else drawn
            infos["_vary"] = infos["_env_id"]
        return observations, infos

    def step(self, actions):
        """One frame for every car (see the class). ValueError, no car moved, for
        actions that are not an (n, 2) array of numbers or hold NaN."""
        return self._live().step(actions)

    def send(self, actions, env_ids=None):
        """Hands cars env_ids (default: every car, in order) their actions, a
        (len(env_ids), 2) array, and returns at once: the threads step them.
        ValueError, no car sent, for bad actions, or env_ids that are not car
        numbers or name one twice (a fault in the actions names its row as
        "car"); RuntimeError, no car sent, when one of them is in flight (sent
        and not yet received)."""
        self._live().send(actions, env_ids)

    def recv(self):
        """Waits for batch_size of the cars in flight, the first to be done, and
        returns (observations, rewards, terminated, truncated, infos) of those
        cars, one row each, ordered by car; infos["env_id"] says which. RuntimeError,
        nothing waited for, when fewer than batch_size cars are in flight; and
        RuntimeError with its error when a car's step failed (see the class)."""
        return self._live().recv()

    def close(self, **kwargs):
        """Waits for the cars in flight, writes out the telemetry and trace
        files, stops the threads and frees the cars; later calls do nothing.
        RuntimeError, everything freed all the same, when a file could not be
        written."""
        self._stop_rendering()
        fleet, self._fleet = self._fleet, None
        if fleet is not None:
            fleet.close()

    # --- render modes and replays -------------------------------------------------

    def save_replay(self, path, car=None):
        """Writes car's episode so far (default render_car's) as a replay file,
        as redeze.Env.save_replay does. RuntimeError unless the cars' episodes
        are kept (record=True; a render_mode keeps render_car's), or while cars
        are in flight; OSError when the file cannot be written."""
        index = self.render_car if car is None else self._car_index(car, "car")
        if not (self._record or (self.render_mode and index == self.render_car)):
            raise RuntimeError(
                "save_replay needs the episode kept: make the VectorEnv with record=True (or a render_mode for render_car)"
            )
        self._save_replay(path, _redeze.vector_env_session(self._live(), index))

    def _car_index(self, car, name):
        if isinstance(car, bool) or not isinstance(car, numbers.Integral) or not 0 <= car < self.num_envs:
            raise ValueError(f"{name} must be a car from 0 to {self.num_envs - 1}, not {car!r}")
        return int(car)

    def _render_cars(self):
        fleet = self._live()
        return [_redeze.vector_env_session(fleet, i) for i in range(self.num_envs)]

    def _drawn_car(self):
        return _redeze.vector_env_session(self._live(), self.render_car)

    def _set_episode_info(self, keys):
        """For the environment's options: info keys fixed for an episode (a
        track's seed, a car's variation), a dict of str keys to one value per car
        (numbers or fixed-size strings), in the infos of every later step(),
        recv() and reset() with their "_K" masks. They cost the step one copy of
        each value per car received, and nothing when there are none; {}
        removes them. ValueError for a key that is one of the step's own or for
        values that are not one per car."""
        self._live().set_episode_info(keys)

    @property
    def closed(self):
        """Whether close() has been called: the cars are freed, and stepping,
        resetting or reading them raises RuntimeError."""
        return self._fleet is None

    @property
    def track_seeds(self):
        """Each car's generated track seed this episode (track="random"), else None."""
        return self._live().track_seeds if self.track_difficulty else None

    @property
    def seeds(self):
        """Each car's lidar noise seed."""
        return self._live().seeds

    @property
    def has_centre_line(self):
        """Whether the track has a centre line (and so a progress reward);
        with generated tracks (track="random"), car 0's."""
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

    def _sinks(self, paths, name):
        if paths is None:
            return [""] * self.num_envs
        if isinstance(paths, (str, bytes)) or not hasattr(paths, "__len__"):
            raise ValueError(f"{name} must be None or one path (or None) per car, not {paths!r}")
        if len(paths) != self.num_envs:
            raise ValueError(f"{name} must give one path (or None) per car ({self.num_envs}), not {len(paths)}")
        return [checks.sink(p, name) for p in paths]

    @staticmethod
    def _count(value, name, most):
        if isinstance(value, bool) or not isinstance(value, numbers.Integral) or not 1 <= value <= most:
            raise ValueError(f"{name} must be a whole number from 1 to {most}, not {value!r}")
        return int(value)

    def _live(self):
        if self._fleet is None:
            raise RuntimeError("the environment is closed")
        return self._fleet

    def __str__(self):
        return f"<redeze.VectorEnv num_envs={self.num_envs} track={self.track or self.archive}>"

    __repr__ = __str__
