#include "app/command_mixing.h"

#include <cmath>

irr::f32 mix_command(irr::f32 autopilot_command, irr::f32 user_command)
{
    if (std::fabs(static_cast<double>(user_command)) > 0.05)
    {
        const irr::f32 sum = autopilot_command + user_command;
        if (sum > 1.f)
            return 1.f;
        if (sum < -1.f)
            return -1.f;
        return sum;
    }
    return autopilot_command;
}

irr::f32 smooth_command(irr::f32 current, irr::f32 target, irr::f32 factor)
{
    return current * (1.f - factor) + factor * target;
}
