"""redeze.Env: one car on one track, stepped a frame at a time by the caller,
with Gymnasium's conventions (reset, step, spaces, metadata, close)."""

from redeze import _redeze, random_tracks, render, spaces
from redeze import options as checks
from redeze import vary as variations
from redeze.env_common import EnvCommon
from redeze.env_options import DEFAULT_MAX_EPISODE_STEPS, EnvOptions

try:
    from gymnasium import Env as _Base  # Gymnasium's wrappers check isinstance(env, gymnasium.Env)
except ImportError:
    _Base = object


class _Closed:
    """Stands in for the car of a closed environment."""

    seed = None

    def _fail(self, *args, **kwargs):
        raise RuntimeError("the environment is closed")

    step = reset = finish = observation = info = snapshot = restore = _fail

    @property
    def episode_info(self):
        self._fail()

    @episode_info.setter
    def episode_info(self, keys):
        self._fail()


class Env(EnvCommon, _Base):
    """One simulated car on one track, advanced one frame of frame_ms per step.

    The action is (steering, throttle), each clipped to [-1, 1] and given to
    the car exactly as an autopilot's output for that frame (steering > 0
    turns right, throttle < 0 brakes). The observation is a float32 array
    [left, right, front, top, speed]: the four lidar readings in mm (0 = no
    echo) and the forward speed in mm/s, exactly what an autopilot's next call
    receives.

    reward: progress along the track's centre line during the step, in metres
    (negative when driving backwards), less `contact_penalty` for a step during
    which the car touched a wall. Tracks without a centre line give no
    progress (has_centre_line is False).

    terminated: the car touched a wall during the step (on_contact="terminate";
    with "continue" the episode goes on and only the penalty applies).
    truncated: the current lap (or the time before the first passage through
    the arch) has lasted longer than lap_timeout_s, or the episode has made
    max_episode_steps steps since its reset (as Gymnasium's TimeLimit does;
    default: 3 minutes of simulated time, 11250 steps at 16 ms frames;
    None for no limit), so that the usual loop `while not (terminated or
    truncated)` ends for a driver that laps well too; an episode without a
    limit is truncated at 4000000 simulated s, the longest a run lasts. A step
    never both terminates and truncates: a contact wins.

    info: time_ms, x_mm, z_mm (body origin, world frame), heading_deg (body
    rotation about Y in degrees: 0 at the start, which faces -X, decreasing
    as the car turns right, never wrapped: it counts the turns, about -1083
    after three laps of the default track), direction_deg (where the car
    faces, wrapped into (-180, 180], 0 towards +X and 90 towards +Z, as
    track descriptions measure directions: heading_deg + 180, wrapped; both
    are stated in sim/heading.h), speed_mm_s,
    progress_mm and lateral_mm (along the centre line from the start, and
    signed distance from it, > 0 right of it), distance_mm (progress since
    reset, unwrapped), lap_progress_mm, lap_elapsed_ms, laps (completed),
    last_lap_s and last_lap_valid (the latest lap's time and whether it
    counts: no contact and at least 90 % of the centre line driven),
    best_lap_s, contact (touching a wall in this step), contacts (contact
    episodes since reset).

    vary: the car's variation (the manual's docs/guides/varied-cars.md):
    None (the model car), a preset's name ("none", "mild", "race-day",
    "harsh"), a dict {"preset": NAME, PARAMETER: value or (low, high)} as a
    vary file holds it, or the path (os.PathLike) of a vary file. The car is
    drawn from the seed at every reset (a new seed, a new car) and shown in
    every info under "vary": {"preset", ["file",] each parameter's value}.
    reset(options={"vary": V}) changes it from that episode on.

    Seeds: the lidars' noise comes from the seed. reset(seed=s) starts the
    episode with seed s; reset() keeps the seed of the previous episode, so
    that equal actions repeat an episode exactly. A reset does not load the
    track again (about 20 microseconds).

    telemetry / trace: paths of the telemetry file (the windowed program's
    format) and the per-frame trace (redeze-headless --trace's format); each
    reset starts them anew; close() writes them out.

    render_mode: None, "rgb_array" (render() returns a top view of the car,
    see redeze.render) or "human" (the simulator's window shows each step, in
    real time at metadata["render_fps"]). record=True keeps the episode for
    save_replay(path) (a render mode keeps it too).

    The options every environment takes (redeze.EnvOptions: track, archive,
    frame_ms, lap_timeout_s, on_contact, contact_penalty, render_mode, vary,
    max_episode_steps, isolate, frame_timeout_s and any other it declares)
    are kept, checked, as `options`. Env's car is driven by its caller: it
    runs no plug-in, so isolate changes nothing here.
    """

    metadata = {"render_modes": list(render.RENDER_MODES)}

    def __init__(
        self,
        track="default",
        frame_ms=16,
        seed=1,
        lap_timeout_s=60.0,
        on_contact="terminate",
        contact_penalty=10.0,
        telemetry=None,
        trace=None,
        archive=None,
        render_mode=None,
        vary=None,
        record=False,
        max_episode_steps=DEFAULT_MAX_EPISODE_STEPS,
        isolate=False,
        frame_timeout_s=10.0,
        **more,
    ):
        first_seed = checks.seed(seed)
        options = EnvOptions.of(
            "Env",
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
        self._vary = options.vary
        self._vary_shown = False
        self._new_seed(first_seed)
        render.check_record(record)
        self.metadata = {"render_modes": list(render.RENDER_MODES), "render_fps": 1000.0 / self.frame_ms}
        self.observation_space = spaces.observation_space()
        self.action_space = spaces.action_space()
        self._car = _Closed()
        try:
            self._car = _redeze.Env(
                options, first_seed, checks.sink(telemetry, "telemetry"), checks.sink(trace, "trace")
            )
        except RuntimeError as error:
            raise ValueError(str(error)) from None
        # The variation first: a generated track's start draws the car, and a
        # reset here would take the stream's first track.
        if self._vary is not None:
            self._car.set_variation(self._vary)
        if self.track_difficulty:
            self._car.use_random_tracks(self.track_difficulty, self.archive, first_seed)
        elif self._vary is not None:
            self._car.reset(first_seed)
        self._start_rendering(render_mode, record)

    # --- the episode -------------------------------------------------------

    def reset(self, *, seed=None, options=None):
        """A new episode: time 0, the car at rest at its start. Returns (observation, info).

        options={"vary": V} makes the car's variation V from this episode on
        (None for the model car; see the class). With a generated track
        (track="random") the episode is on its own track; options={"track_seed": t}
        chooses it (redeze/random_tracks.py)."""
        options = checks.reset_options(options, ("vary", "track_seed") if self.track_difficulty else ("vary",))
        track_seed = random_tracks.track_seed_option(options, self.track_difficulty)
        if seed is None:
            seed = self._car.seed
        else:
            seed = checks.seed(seed)
            self._new_seed(seed)
            if self.track_difficulty:
                self._car.restart_tracks(seed)
        if "vary" in options:
            self._vary = variations.request(options["vary"])
            self._car.set_variation(self._vary)
        if track_seed is not None:
            self._car.choose_track(track_seed)
        obs, info = self._car.reset(seed)
        return obs, self._track_info(self._vary_info(info))

    def _track_info(self, info):
        """The episode's generated track under info["track_seed"], in this info
        and every later one; nothing to do on a track of files."""
        if not self.track_difficulty:
            return info
        keys = self._live().episode_info
        moved = keys.get("track_seed") != self._car.track_seed
        keys["track_seed"] = info["track_seed"] = self._car.track_seed
        self._set_episode_info(keys)
        if moved and self.render_mode is not None:
            # The pictures and the window are of the track they were made on.
            self._picture = None
            self._window = None
            self._shown_archive = self._car.track_archive
        return info

    def _vary_info(self, info):
        """The car drawn for the episode under info["vary"], in this info and
        every later one; nothing to do for a model car that never had one."""
        drawn = self._car.variation
        if drawn is None and not self._vary_shown:
            return info
        keys = self._live().episode_info
        keys.pop("vary", None)
        info.pop("vary", None)
        if drawn is not None:
            keys["vary"] = info["vary"] = drawn
        self._set_episode_info(keys)
        self._vary_shown = drawn is not None
        return info

    def step(self, action):
        """One frame with action = (steering, throttle). Returns (obs, reward, terminated, truncated, info).

        ValueError, the car untouched, for an action that is not two numbers or
        holds NaN; RuntimeError after the episode ended (reset first) or close().
        """
        return self._car.step(action)

    def _set_episode_info(self, keys):
        """For the environment's options: info keys fixed for an episode (a
        track's seed, a car's variation), a dict of str keys to immutable
        values, in every info from the next reset() or step() on. They cost the
        step nothing: every info is a copy of one dict that holds them (see
        python/_redeze/Cenv_info.h). Call it from reset() before the car's reset, or
        whenever the episode's facts change; {} removes them. ValueError for a
        key that is one of the step's own."""
        self._live().episode_info = keys

    def snapshot(self):
        """Everything the next step depends on, as bytes: the car and its command
        smoothing, the lidars' noise generators, the lap timing and judgement,
        progress, contacts and time (a few hundred bytes, plus about 21 a completed
        lap). Pickle it, copy it, keep it; restore(snapshot) continues from it.
        The telemetry and trace files are not part of it."""
        return self._live().snapshot()

    def restore(self, snapshot):
        """Continues from a snapshot of an Env on the same track at the same
        frame period (this one or another): the steps that follow give the
        observations, rewards and file lines that followed the snapshot, bit for
        bit. Returns (observation, info) of the restored frame; the episode's
        terminated/truncated state is that frame's. ValueError, the environment
        left as it was, for bytes of another track or frame period, or damaged;
        TypeError for anything but bytes."""
        obs, info = self._live().restore(snapshot)
        return obs, self._vary_info(info)

    def close(self):
        """Writes out the telemetry and trace files and frees the car; later calls do nothing."""
        self._stop_rendering()
        car, self._car = self._car, _Closed()
        if not isinstance(car, _Closed):
            car.finish()

    def save_replay(self, path):
        """Writes the episode so far (since the latest reset) as a replay file,
        for redeze --replay PATH (docs/guides/replays.md); whole or not
        at all. RuntimeError unless the environment keeps its episode
        (record=True or a render_mode); OSError when the file cannot be written."""
        car = self._live().session
        if not (self._record or self.render_mode):
            raise RuntimeError("save_replay needs the episode kept: make the Env with record=True (or a render_mode)")
        self._save_replay(path, car)

    def _render_cars(self):
        return [self._live().session]

    # --- what else a caller may read ------------------------------------------

    @property
    def seed(self):
        """The lidar noise seed of the current episode; None once closed."""
        return self._car.seed

    @property
    def track_seed(self):
        """The seed of the episode's generated track (track="random"), else None."""
        return self._live().track_seed if self.track_difficulty else None

    @property
    def closed(self):
        """Whether close() has been called: the car is freed, and stepping,
        resetting or reading it raises RuntimeError."""
        return isinstance(self._car, _Closed)

    @property
    def has_centre_line(self):
        """Whether the track has a centre line (and so a progress reward)."""
        return self._live().has_centre_line

    @property
    def centre_line_length_mm(self):
        """The length of the track's centre line, mm; 0 without one (has_centre_line is False)."""
        return self._live().centre_line_length_mm

    @property
    def laps(self):
        """The episode's completed laps as judged: [{time_s, valid, contacts, progress_mm}], oldest first."""
        return self._live().laps

    def _live(self):
        if self.closed:
            raise RuntimeError("the environment is closed")
        return self._car

    def __str__(self):
        return f"<redeze.Env track={self.track or self.archive} frame_ms={self.frame_ms}>"

    __repr__ = __str__

