"""Car variations (the manual's docs/guides/varied-cars.md): what
vary=... and reset(options={"vary": ...}) accept, and the drawn car as the
infos show it under "vary". The work is done at construction and reset; a
step never looks at it."""

import math
import numbers
import os

import numpy as np

from redeze import _redeze

PRESETS = tuple(_redeze.vary_presets())
PARAMETERS = tuple(p["name"] for p in _redeze.vary_parameters())
_WHOLE = frozenset(p["name"] for p in _redeze.vary_parameters() if p["whole"])


def _number(value):
    return isinstance(value, numbers.Real) and not isinstance(value, bool) and math.isfinite(value)


def _json_number(value):
    # repr of a float is the shortest text that reads back as the same
    # double, which the reader takes as JSON.
    return repr(int(value)) if isinstance(value, numbers.Integral) else repr(float(value))


def _text_of(spec):
    """A dict of ranges as a vary file's text; ValueError naming a bad member."""
    members = []
    for key, value in spec.items():
        if key == "preset":
            if not isinstance(value, str):
                raise ValueError(f"vary: 'preset' must be a preset's name ({', '.join(PRESETS)}), not {value!r}")
            if not value.isascii() or not value.isprintable() or '"' in value or "\\" in value:
                raise ValueError(f"vary: no preset {value!r} (the presets are {', '.join(PRESETS)})")
            members.append(f'"preset": "{value}"')
            continue
        if key not in PARAMETERS:
            raise ValueError(f"vary: no parameter {key!r} (the parameters are {', '.join(PARAMETERS)})")
        if _number(value):
            members.append(f'"{key}": {_json_number(value)}')
        elif (isinstance(value, (list, tuple)) and len(value) == 2 and all(_number(v) for v in value)):
            members.append(f'"{key}": [{_json_number(value[0])}, {_json_number(value[1])}]')
        else:
            raise ValueError(f"vary: {key} must be a finite number or (low, high), not {value!r}")
    return "{" + ", ".join(members) + "}"


def request(value):
    """What a vary= option asks for, as the C++ reads it: None (the model
    car); a preset's name; a dict {"preset": NAME, PARAMETER: value or (low,
    high), ...} as a vary file holds it; or the path (os.PathLike) of a vary
    file. ValueError with the reason for anything else."""
    if value is None or isinstance(value, _redeze.VaryRequest):
        return value
    if isinstance(value, str):
        return _redeze.vary_request("preset", value)
    if isinstance(value, dict):
        return _redeze.vary_request("text", _text_of(value))
    if isinstance(value, os.PathLike):
        return _redeze.vary_request("file", os.fspath(value))
    raise ValueError(
        f"vary must be None, a preset's name ({', '.join(PRESETS)}), a dict of ranges or the path of a vary "
        f"file (os.PathLike), not {value!r}"
    )


def per_car(variations):
    """The cars' drawn variations (dicts as redeze.Env's info["vary"], or None)
    as one structured array, a record per car: "preset", "file" (when any car's
    came from a file) and each parameter; None when no car has one."""
    if all(v is None for v in variations):
        return None
    rows = [v or {} for v in variations]
    width = max(len(r.get("preset", "")) for r in rows) or 1
    fields = [("preset", f"U{width}")]
    if any("file" in r for r in rows):
        fields.append(("file", f"U{max(len(r.get('file', '')) for r in rows) or 1}"))
    fields += [(name, np.int64 if name in _WHOLE else np.float64) for name in PARAMETERS]
    records = [tuple(r.get(name, "" if isinstance(kind, str) else 0) for name, kind in fields) for r in rows]
    return np.array(records, dtype=fields)
