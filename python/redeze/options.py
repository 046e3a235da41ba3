"""Checks of the environments' options: each bad value is a ValueError
naming the option and what it accepts."""

import math
import numbers
import os

ON_CONTACT = ("terminate", "continue")
SEED_MAX = 2**32 - 1
# The longest a run lasts, simulated s (judge/run_rule.h's max_run_seconds,
# which the runner's --seconds and --lap-timeout take as their cap too).
MAX_SECONDS = 4_000_000


def frame_ms(value):
    """Simulated ms between two frames: a whole number from 1 to 1000."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral) or not 1 <= value <= 1000:
        raise ValueError(f"frame_ms must be a whole number of milliseconds from 1 to 1000, not {value!r}")
    return int(value)


def seed(value, name="seed"):
    """A lidar noise seed: a whole number from 0 to 2**32 - 1."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral) or not 0 <= value <= SEED_MAX:
        raise ValueError(f"{name} must be a whole number from 0 to {SEED_MAX}, not {value!r}")
    return int(value)


def positive_seconds(value, name):
    """A duration in simulated s: a finite number > 0, at most MAX_SECONDS."""
    if (isinstance(value, bool) or not isinstance(value, numbers.Real) or not math.isfinite(value) or value <= 0
            or value > MAX_SECONDS):
        raise ValueError(f"{name} must be a finite number of seconds > 0 and at most {MAX_SECONDS} "
                         f"(the longest a run lasts), not {value!r}")
    return float(value)


# The longest --frame-timeout (options/option_values.h), wall s.
MAX_FRAME_TIMEOUT_S = 3600


def isolate(value):
    """isolate: True (every plug-in in a process of its own) or False."""
    if not isinstance(value, bool):
        raise ValueError(f"isolate must be True or False, not {value!r}")
    return value


def frame_timeout(value):
    """frame_timeout_s: the longest a call to an isolated plug-in may take, wall s,
    a finite number > 0 and at most MAX_FRAME_TIMEOUT_S."""
    if (isinstance(value, bool) or not isinstance(value, numbers.Real) or not math.isfinite(value) or value <= 0
            or value > MAX_FRAME_TIMEOUT_S):
        raise ValueError(f"frame_timeout_s must be a finite number of seconds > 0 and at most "
                         f"{MAX_FRAME_TIMEOUT_S}, not {value!r}")
    return float(value)


def episode_steps(value):
    """max_episode_steps: None (no limit) or a whole number of steps from 1 to 2**32 - 1."""
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, numbers.Integral) or not 1 <= value <= SEED_MAX:
        raise ValueError(f"max_episode_steps must be None (no limit) or a whole number of steps from 1 to "
                         f"{SEED_MAX}, not {value!r}")
    return int(value)


def penalty(value):
    """The contact penalty: a finite number >= 0."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real) or not math.isfinite(value) or value < 0:
        raise ValueError(f"contact_penalty must be a finite number >= 0, not {value!r}")
    return float(value)


def on_contact(value):
    """What a wall contact does: "terminate" (ends the episode) or "continue"."""
    if value not in ON_CONTACT:
        raise ValueError(f"on_contact must be one of {', '.join(repr(v) for v in ON_CONTACT)}, not {value!r}")
    return value


def sink(value, name):
    """A telemetry or trace path, "" for none."""
    if value is None:
        return ""
    try:
        path = os.fspath(value)
    except TypeError:
        raise ValueError(f"{name} must be a file path or None, not {value!r}") from None
    if not isinstance(path, str) or not path:
        raise ValueError(f"{name} must be a file path or None, not {value!r}")
    return path


def reset_options(value, accepted=()):
    """reset()'s options: None, or a dict of the accepted keys; returns the
    dict ({} for None)."""
    if value is None:
        return {}
    if not isinstance(value, dict):
        raise ValueError(f"reset() options must be a dict, not {value!r}")
    unknown = sorted(str(k) for k in value if k not in accepted)
    if unknown:
        if not accepted:
            raise ValueError(f"reset() accepts no options (got {', '.join(repr(k) for k in unknown)})")
        raise ValueError(f"reset() accepts the options {', '.join(repr(k) for k in accepted)}, "
                         f"not {', '.join(repr(k) for k in unknown)}")
    return value
