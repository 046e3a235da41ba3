"""The basic autopilot's law (sim/Cbasic_autopilot.cpp) in Python.

Computed in float32 with numpy scalars, operation for operation as the C++
does (and the target speed in double where the C++ forms it in double), so
that driving redeze.Env with it writes the same telemetry bytes as the
built-in autopilot. A baseline to beat, and the check that the environment
gives the car exactly what it is told.
"""

import numpy as np

_f32 = np.float32
_BEAM = _f32(6000.0)  # mm, the lidar range a missing echo counts as
_ZERO = _f32(0.0)
_ONE = _f32(1.0)
_GAIN = _f32(-0.002)  # steering per mm of left-minus-right, as written in the C++
_SPEED_GAIN = _f32(0.005)  # throttle per mm/s of speed error
_FULL_LOCK_SPEED = _f32(6500.0 - 0.95 * 3000.0)  # mm/s, formed in double
_CRUISE = _f32(6500.0)  # mm/s


def basic_law(observation):
    """(steering, throttle) as numpy float32 for an observation [left, right, front, top, speed]."""
    left = _f32(observation[0])
    right = _f32(observation[1])
    speed = _f32(observation[4])

    # Lateral difference, mm; a negative (noisy) reading means go straight.
    if left == _ZERO:
        d = right - _BEAM
    elif right == _ZERO:
        d = _BEAM - left
    elif left > _ZERO and right > _ZERO:
        d = right - left
    else:
        d = _ZERO

    c = (_ZERO - d) * _GAIN  # -0.0 for d = 0, as the C++ gives
    if c > _ONE:
        steering, target = _ONE, _FULL_LOCK_SPEED
    elif c < -_ONE:
        steering, target = -_ONE, _FULL_LOCK_SPEED
    else:
        steering = c
        excess = float(abs(c)) - 0.05
        target = _f32(6500.0 - excess * 3000.0) if excess > 0.0 else _CRUISE

    throttle = (target - speed) * _SPEED_GAIN
    if throttle > _ONE:
        throttle = _ONE
    elif throttle < -_ONE:
        throttle = -_ONE
    return steering, throttle
