"""redeze.RaceEnv: a race of up to eight cars on one track, some driven by
Python agents, the others by their autopilots, with PettingZoo's parallel
API conventions (without depending on PettingZoo)."""

import numbers
import os

import numpy as np

from redeze import _redeze, render, spaces
from redeze import options as checks
from redeze import vary as variations
from redeze.env_options import EnvOptions

MAX_CARS = 8
CAR_CONTACT = ("solid", "ghost", "stop")


def car_seed(seed, car):
    """The lidar seed of car `car` (1 to 8) of a race run with `seed`, as redeze-headless --car gives it."""
    return (seed + (car - 1) * 2654435769) % 2**32


def car_file(path, car):
    """Car `car`'s file when car 1 writes `path` ("t.csv" -> "t.car2.csv"), as redeze-headless names them."""
    if not path or car <= 1:
        return path
    folder, name = os.path.split(path)
    stem, dot, extension = name.rpartition(".")
    if not dot or not stem:
        return f"{path}.car{car}"
    return os.path.join(folder, f"{stem}.car{car}.{extension}") if folder else f"{stem}.car{car}.{extension}"


def _opponent(value, index):
    """An opponent as (driver, plugin, parameters): None or "basic" for the
    built-in autopilot, a path "LIB" or "LIB:name=value,...", or a pair
    (LIB, "name=value,...")."""
    if value is None or value == "basic":
        return ("basic", "", "")
    if isinstance(value, tuple) and len(value) == 2:
        library, parameters = os.fspath(value[0]), value[1]
        if not isinstance(parameters, str):
            raise ValueError(f"opponents[{index}]: the parameters must be a str, not {parameters!r}")
    elif isinstance(value, (str, os.PathLike)):
        text = os.fspath(value)
        drive = len(text) >= 3 and text[0].isalpha() and text[1] == ":" and text[2] in "\\/"
        colon = text.find(":", 2 if drive else 0)
        library, parameters = (text, "") if colon < 0 else (text[:colon], text[colon + 1 :])
    else:
        raise ValueError(
            f"opponents[{index}] must be None (the built-in autopilot), a plug-in's path "
            f"('LIB' or 'LIB:name=value,...') or a pair (LIB, parameters), not {value!r}"
        )
    if not library:
        raise ValueError(f"opponents[{index}]: the built-in autopilot takes no parameters, not {parameters!r}")
    return ("plugin", library, parameters)


class RaceEnv(render.Rendering):
    """A race on one track: `cars` cars driven by Python agents ("car_1" ...
    "car_<cars>", cars 1 to `cars`), then one car per entry of `opponents`,
    driven by the built-in autopilot (None) or a plug-in. Up to 8 cars in
    all, on the grid behind the start line, seeing and touching each other as
    `car_contact` says ("solid", "ghost" or "stop"; docs/guides/races.md).

    The race is the runner's (redeze-headless --car ...): the same grid,
    seeds (car n: seed + (n - 1) * 2654435769 mod 2**32), contacts, lap
    validity, standings and end: it ends when a car has completed `laps` laps
    and every other car has passed the arch once more (terminations), or at
    the time allowed (`seconds`, default 10 minutes per lap) or when a car
    still racing is on a lap longer than `lap_timeout_s` (truncations); with
    on_contact="terminate" a wall contact ends it, with car_contact="stop" a
    car contact. All agents end together, when the race ends; a car that has
    finished drives on until then (its reward is 0). max_episode_steps (as
    redeze.Env's) truncates the race after that many steps since its reset,
    as the time allowed does (end "time"); by default a race has none: its
    time allowed ends it already.

    Parallel API: `possible_agents` and `agents` (every agent until the race
    ends, then none), observation_space(agent) and action_space(agent) (as
    redeze.Env's), reset(seed=None, options=None) -> (observations, infos),
    step(actions) -> (observations, rewards, terminations, truncations,
    infos), each a dict keyed by agent.

    Observation: [left, right, front, top, speed] (float32, mm and mm/s), as
    redeze.Env's; the lidars see the other cars. Action: (steering,
    throttle), clipped to [-1, 1]. Reward: the car's progress along the
    centre line during the step, in m, less `contact_penalty` for a step
    touching a wall and for a car contact it began as the car behind.
    Info: car, time_ms, x_mm, z_mm, heading_deg, direction_deg (as
    redeze.Env's), speed_mm_s, progress_mm
    (along the centre line from car 1's start), lateral_mm, lap_elapsed_ms,
    laps, valid_laps, last_lap_s, last_lap_valid, contact, contacts,
    car_contact, car_contacts, car_contacts_behind, position, gap_s,
    overtakes, finished, parked and end_reason. standings() gives the same
    for every car, opponents too.

    An opponent whose plug-in gives commands that are not numbers (a NaN,
    an infinity) is parked where it stood (parked True, end_reason its
    line): it stands, stopped, seen and touched by the others, out of the
    race, which goes on. A plug-in that throws ends the race (RuntimeError
    naming the car, end "error"); with isolate=True (every opponent's
    plug-in in a process of its own) so do a crash, an exit(), a fork and a
    call longer than frame_timeout_s, and this process goes on.

    telemetry / trace: car 1's paths; car n writes them with ".carN" before
    the extension, as the runner does. close() writes them out.

    archive: a track archive to race on instead of `track`'s (as
    redeze.Env's). render_mode: None, "rgb_array" (render() returns the top
    view of car render_car + 1, default car 1, with the other cars beside it) or
    "human" (the simulator's window fed step by step), as redeze.Env's.

    vary: every car's variation, as redeze.Env's (docs/guides/varied-cars.md),
    each car drawn from its own seed at every reset; variations() gives each
    car's drawn values (dicts, car 1 first).

    The options every environment takes (redeze.EnvOptions) are kept,
    checked, as `options`; every car has them. A race is on a track of files:
    not on a generated one (track="random").
    """

    metadata = {"render_modes": list(render.RENDER_MODES), "name": "redeze_race_v0", "is_parallelizable": True}

    def __init__(
        self,
        cars=1,
        track="default",
        seed=1,
        opponents=(),
        frame_ms=16,
        laps=5,
        seconds=None,
        lap_timeout_s=60.0,
        car_contact="solid",
        on_contact="continue",
        contact_penalty=10.0,
        telemetry=None,
        trace=None,
        archive=None,
        render_mode=None,
        vary=None,
        max_episode_steps=None,
        isolate=False,
        frame_timeout_s=10.0,
        **more,
    ):
        if isinstance(cars, bool) or not isinstance(cars, numbers.Integral) or not 1 <= cars <= MAX_CARS:
            raise ValueError(f"cars must be a whole number of agents from 1 to {MAX_CARS}, not {cars!r}")
        if isinstance(opponents, (str, os.PathLike)) or not hasattr(opponents, "__iter__"):
            raise ValueError(f"opponents must be a list, one entry per opponent, not {opponents!r}")
        rivals = [_opponent(o, i) for i, o in enumerate(opponents)]
        if cars + len(rivals) > MAX_CARS:
            raise ValueError(f"a race has at most {MAX_CARS} cars, not {cars} agents and {len(rivals)} opponents")
        if car_contact not in CAR_CONTACT:
            raise ValueError(f"car_contact must be one of {', '.join(map(repr, CAR_CONTACT))}, not {car_contact!r}")
        if isinstance(laps, bool) or not isinstance(laps, numbers.Integral) or not 0 <= laps <= 1000:
            raise ValueError(f"laps must be a whole number from 0 (a race of a time) to 1000, not {laps!r}")
        if laps == 0 and seconds is None:
            raise ValueError("a race of a time (laps=0) needs seconds")
        self.seed = checks.seed(seed)
        self.laps = int(laps)
        self.seconds = laps * 600.0 if seconds is None else checks.positive_seconds(seconds, "seconds")
        options = EnvOptions.of(
            "RaceEnv",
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
        if options.track_difficulty:
            raise ValueError(f"a race is on a track of files, not on generated tracks (track={track!r})")
        self.options = options
        self.frame_ms = options.frame_ms
        self.lap_timeout_s = options.lap_timeout_s
        self.car_contact = car_contact
        self.on_contact = options.on_contact
        self.contact_penalty = options.contact_penalty
        self.archive = options.track_archive
        telemetry = checks.sink(telemetry, "telemetry")
        trace = checks.sink(trace, "trace")

        self.possible_agents = [f"car_{n}" for n in range(1, cars + 1)]
        self.agents = []
        self._spaces = {a: (spaces.observation_space(), spaces.action_space()) for a in self.possible_agents}
        drivers = [("caller", "", "")] * cars + rivals
        described = [
            (driver, plugin, parameters, car_seed(self.seed, n), car_file(telemetry, n), car_file(trace, n))
            for n, (driver, plugin, parameters) in enumerate(drivers, start=1)
        ]
        self.opponents = [None if d == "basic" else (p, q) for d, p, q in rivals]
        try:
            self._race = _redeze.RaceEnv(options, described, cars, car_contact, self.laps, self.seconds)
        except RuntimeError as error:
            raise ValueError(str(error)) from None
        if options.vary is not None:
            self._race.set_variation(options.vary)
        # Each car's drawn variation of the episode, given under every info's
        # "vary" (None without any).
        self._drawn = None
        self._closed = False
        self._started = False
        self._start_rendering(render_mode, False)

    # --- PettingZoo's parallel API -------------------------------------------

    def observation_space(self, agent):
        """The agent's observation space: Box (5,) float32, [left, right,
        front, top] in mm and speed in mm/s; ValueError for an unknown agent."""
        return self._spaces[self._known(agent)][0]

    def action_space(self, agent):
        """The agent's action space: Box (2,) float32, (steering, throttle)
        each in [-1, 1]; ValueError for an unknown agent."""
        return self._spaces[self._known(agent)][1]

    @property
    def num_agents(self):
        """How many agents race now: len(agents), 0 before the first reset() and once the race has ended."""
        return len(self.agents)

    @property
    def max_num_agents(self):
        """How many agents the race has at most: len(possible_agents), the constructor's `cars`."""
        return len(self.possible_agents)

    def reset(self, seed=None, options=None):
        """A new race: every car back on the grid at time 0. seed: the race's
        seed (car n gets seed + (n - 1) * 2654435769); None keeps the last.
        options={"vary": V}: every car's variation V from this race on (as
        redeze.Env's; None for the model car), each drawn from its own seed.
        Returns (observations, infos); with a variation each info holds its
        car's draw under "vary", as redeze.Env's."""
        self._live()
        options = checks.reset_options(options, ("vary",))
        new_seed = checks.seed(seed) if seed is not None else None
        if "vary" in options:
            self._race.set_variation(variations.request(options["vary"]))
        if new_seed is not None:
            self.seed = new_seed
        seeds = [car_seed(self.seed, n) for n in range(1, len(self.possible_agents) + len(self.opponents) + 1)]
        obs, infos = self._race.reset(seeds)
        drawn = self._race.variations()
        self._drawn = drawn if any(v is not None for v in drawn) else None
        self._started = True
        self.agents = list(self.possible_agents)
        return self._by_agent(obs), self._infos(infos)

    def step(self, actions):
        """One race frame with actions = {agent: (steering, throttle)} for every
        agent. Returns (observations, rewards, terminations, truncations, infos).

        ValueError, nothing stepped, for a missing or unknown agent or a bad
        action; RuntimeError before reset(), after the race ended (reset first),
        after close(), or when a car's frame failed (a plug-in threw: the
        message names the car)."""
        self._live()
        if not self._started or not self.agents:
            raise RuntimeError("the race has ended or not begun; call reset() first")
        if not isinstance(actions, dict):
            raise ValueError(f"actions must be a dict of agent -> (steering, throttle), not {type(actions).__name__}")
        unknown = sorted(set(actions) - set(self.possible_agents), key=str)
        missing = [a for a in self.possible_agents if a not in actions]
        if unknown or missing:
            raise ValueError(
                "actions must hold one action per agent"
                + (f"; unknown: {', '.join(map(repr, unknown))}" if unknown else "")
                + (f"; missing: {', '.join(missing)}" if missing else "")
            )
        try:
            obs, rewards, terminated, truncated, infos = self._race.step([actions[a] for a in self.possible_agents])
        except RuntimeError:
            self.agents = []
            raise
        agents = self.possible_agents
        if terminated or truncated:
            self.agents = []
        return (
            self._by_agent(obs),
            {a: float(rewards[i]) for i, a in enumerate(agents)},
            {a: bool(terminated) for a in agents},
            {a: bool(truncated) for a in agents},
            self._infos(infos),
        )

    def variations(self):
        """Each car's drawn variation (as redeze.Env's info["vary"]), car 1 first; None for a model car."""
        self._live()
        return self._race.variations()

    def standings(self):
        """Every car's info (agents and opponents, car 1 first): its laps,
        contacts, position, gap and overtakes as the race stands."""
        self._live()
        return self._race.standings()

    @property
    def end(self):
        """How the race ended ("completed", "time", "lap_timeout", "contact",
        "car_contact", "error"), "" while it goes on."""
        return self._live().end

    @property
    def grid(self):
        """Each car's start pose, (x_mm, z_mm, heading_deg), car 1 first."""
        return self._live().grid

    def state(self):
        """The race as the standings give it (PettingZoo's global state)."""
        return self.standings()

    # render() and render_car (redeze.render.Rendering): render_mode
    # "rgb_array" draws the top view of car render_car + 1 (default car 1)
    # with the other cars beside it; "human" shows the race in the
    # simulator's window, the panel following that car.

    def _render_cars(self):
        race = self._live()
        return [_redeze.race_env_session(race, i) for i in range(len(self.grid))]

    def _other_cars(self):
        cars = self._render_cars()
        return [car for i, car in enumerate(cars) if i != self.render_car]

    def close(self):
        """Writes out every car's telemetry and trace files; the race can no longer be used."""
        if self._closed:
            return
        self._stop_rendering()
        self._closed = True
        self.agents = []
        self._race.finish()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    # --- helpers ------------------------------------------------------------

    def _known(self, agent):
        if agent not in self._spaces:
            raise ValueError(f"no agent {agent!r} (agents: {', '.join(self.possible_agents)})")
        return agent

    def _live(self):
        if self._closed:
            raise RuntimeError("the environment is closed")
        return self._race

    def _by_agent(self, rows):
        return {a: rows[i] for i, a in enumerate(self.possible_agents)}

    def _infos(self, rows):
        infos = self._by_agent(rows)
        if self._drawn is not None:
            for i, agent in enumerate(self.possible_agents):
                infos[agent]["vary"] = self._drawn[i]
        return infos
