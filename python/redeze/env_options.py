"""redeze.EnvOptions: the options every environment takes (redeze.Env,
redeze.VectorEnv, redeze.RaceEnv), declared once and checked once."""

import dataclasses
import math

from redeze import random_tracks, render, tracks
from redeze import options as checks
from redeze import vary as variations


def _option(default, check=None):
    """A field of EnvOptions: its default, and the check that makes the value
    given into the value kept (a ValueError naming the option for a bad one);
    None for one checked with the derived fields."""
    return dataclasses.field(default=default, metadata={"check": check})


# The episodes' length when max_episode_steps is not given: simulated s.
DEFAULT_EPISODE_S = 180.0


class _WorkedOut:
    """A default worked out from the other options; its repr says how."""

    def __init__(self, how):
        self.how = how

    def __repr__(self):
        return self.how


# max_episode_steps's default: DEFAULT_EPISODE_S in steps of the frame period.
DEFAULT_MAX_EPISODE_STEPS = _WorkedOut("180 s of simulated time in steps of frame_ms")


def _derived():
    """A field of EnvOptions that its checks fill in (not an argument)."""
    return dataclasses.field(init=False, compare=False, repr=False)


@dataclasses.dataclass(frozen=True)
class EnvOptions:
    """What every car of an environment shares, as the environments' keyword
    arguments of the same names give it (their classes say what each means):

        track            a track's name, or "random", "random:medium",
                         "random:hard" for generated tracks
        archive          a track archive to drive instead of track's
        frame_ms         simulated ms per frame (per step)
        lap_timeout_s    s: a longer lap ends the episode (truncated)
        on_contact       "terminate" or "continue": whether a wall contact ends it
        contact_penalty  m of progress less for a step touching a wall
        render_mode      None, "rgb_array" or "human"
        vary             the cars' variation (redeze.vary)
        max_episode_steps  steps after which an episode (a race) is truncated,
                         as Gymnasium's TimeLimit does; None for no limit;
                         default: 3 minutes of simulated time, 180 000 /
                         frame_ms steps rounded up (11250 at 16 ms)
        isolate          True: every plug-in the environment runs (RaceEnv's
                         opponents) in a process of its own, which nothing it
                         does can take down (Env's and VectorEnv's cars are
                         driven by their caller: they run no plug-in)
        frame_timeout_s  wall s an isolated plug-in's call may take (10)

    Each value is checked once, here, with a ValueError naming the option and
    what it accepts. Each environment makes its EnvOptions from its keyword
    arguments and hands it to its C++ whole (env/env_options.h, converted by
    env_options_of in python/_redeze/bind_common.cpp); what differs from car
    to car (the seeds, the telemetry and trace files) each environment takes
    beside it. An option of every environment is a line here, a field of
    env_options and a line of env_options_of; the environments take it as a
    keyword argument of the same name.

    The checks also fill in end_on_contact (on_contact == "terminate"),
    track_difficulty (a generated track's difficulty, else None),
    track_archive (the archive the cars mount: archive when given, else the
    named track's, else for generated tracks their template, the default
    track's) and plugin_host (the host program of isolated plug-ins).
    """

    track: object = _option("default")
    archive: object = _option(None)
    frame_ms: int = _option(16, checks.frame_ms)
    lap_timeout_s: float = _option(60.0, lambda value: checks.positive_seconds(value, "lap_timeout_s"))
    on_contact: str = _option("terminate", checks.on_contact)
    contact_penalty: float = _option(10.0, checks.penalty)
    render_mode: object = _option(None, render.check_mode)
    vary: object = _option(None, variations.request)
    max_episode_steps: object = _option(DEFAULT_MAX_EPISODE_STEPS)
    isolate: bool = _option(False, checks.isolate)
    frame_timeout_s: float = _option(10.0, checks.frame_timeout)

    end_on_contact: bool = _derived()
    track_difficulty: object = _derived()
    track_archive: str = _derived()
    plugin_host: str = _derived()

    def __post_init__(self):
        for field in dataclasses.fields(self):
            if field.init and field.metadata["check"] is not None:
                object.__setattr__(self, field.name, field.metadata["check"](getattr(self, field.name)))
        # The episodes' length: by default from the frame period.
        steps = self.max_episode_steps
        if steps is DEFAULT_MAX_EPISODE_STEPS:
            steps = math.ceil(DEFAULT_EPISODE_S * 1000.0 / self.frame_ms)
        object.__setattr__(self, "max_episode_steps", checks.episode_steps(steps))
        # track and archive together: the archive mounted.
        difficulty = random_tracks.difficulty_of(self.track) if self.archive is None else None
        object.__setattr__(self, "end_on_contact", self.on_contact == "terminate")
        object.__setattr__(self, "track_difficulty", difficulty)
        object.__setattr__(
            self,
            "track_archive",
            random_tracks.template_archive() if difficulty else tracks.archive_of(self.track, self.archive),
        )
        object.__setattr__(self, "plugin_host", tracks.plugin_host())

    @classmethod
    def of(cls, environment, given, more):
        """The options of environment (its class name, for errors) from the
        keyword arguments it names (given) and any others it was called with
        (more): a TypeError for a keyword that is no option, as Python's own."""
        names = {f.name for f in dataclasses.fields(cls) if f.init}
        for name in more:
            if name not in names:
                raise TypeError(f"{environment}() got an unexpected keyword argument {name!r}")
        return cls(**given, **more)
