#include "input/joystick_axes.h"

#include <cmath>

using namespace irr;

s16 joystick_axis(const SEvent::SJoystickEvent& state, s32 index)
{
    if (index < 0 || index >= static_cast<s32>(SEvent::SJoystickEvent::NUMBER_OF_AXES))
        return 0;
    return state.Axis[index];
}

namespace
{
f32 dead_zone(f32 command)
{
    return std::fabs(command) < 0.05f ? 0.f : command;
}
}  // namespace

f32 steering_from_axis(s16 value)
{
    return dead_zone(static_cast<f32>(value) / 32767.0f);
}

f32 throttle_from_axis(s16 value)
{
    return dead_zone(static_cast<f32>(value) / -32767.0f);
}
