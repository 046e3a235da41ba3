#include "examples/Cfront_lidar_autopilot.h"

#include <algorithm>
#include <cmath>

using irr::f32;

namespace
{
const f32 lidar_range = 6000.f;  // mm; a missing echo counts as this

f32 clamp_unit(f32 value)
{
    return std::min(1.f, std::max(-1.f, value));
}

f32 or_range(f32 reading)
{
    // 0 is no echo; a reading at or below 0 is noise right at a wall.
    return reading == 0.f ? lidar_range : std::max(reading, 1.f);
}
}  // namespace

Cfront_lidar_autopilot::Cfront_lidar_autopilot(const front_lidar_parameters& parameters) : p(parameters) {}

void Cfront_lidar_autopilot::compute(autopilot_input input, f32* output)
{
    if (input.restart)
    {
        have_previous = false;
        return;
    }

    // Steering: centre the car, on a filtered difference so that the noise
    // of single readings does not shake the wheels.
    const f32 difference = or_range(input.right) - or_range(input.left);
    if (!have_previous)
        filtered_difference = difference;
    else
    {
        const f32 dt = static_cast<f32>(input.time_ms - previous_ms) / 1000.f;
        const f32 weight = dt / (dt + p.filter_time_constant);
        filtered_difference += weight * (difference - filtered_difference);
    }
    have_previous = true;
    previous_ms = input.time_ms;
    const f32 steering = clamp_unit(p.steering_gain * filtered_difference);

    // Speed: the highest speed from which the car can still slow to the
    // corner speed before the wall ahead, and less when it already steers.
    f32 target = p.top_speed;
    if (input.front != 0.f)
    {
        const f32 room = std::max(0.f, input.front - p.front_margin);
        target = std::min(target, std::sqrt(p.corner_speed * p.corner_speed + 2.f * p.braking * room));
    }
    target = std::min(target, p.top_speed - p.speed_per_steering * std::fabs(steering));

    output[0] = steering;
    output[1] = clamp_unit(p.speed_gain * (target - input.speed));
}
