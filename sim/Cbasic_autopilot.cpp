#include "sim/Cbasic_autopilot.h"

#include <cmath>

#include "sim/lidar_beam_length.h"

using irr::f32;

void Cbasic_autopilot::compute(autopilot_input input, f32* output)
{
    // Lateral difference, mm. A missing echo counts as the 6000 mm lidar range;
    // a negative or NaN reading (noise right at a wall) means "go straight".
    f32 d;
    if (input.left == 0.f)
        d = input.right - lidar_beam_length;
    else if (input.right == 0.f)
        d = lidar_beam_length - input.left;
    else if (input.left > 0.f && input.right > 0.f)
        d = input.right - input.left;
    else
        d = 0.f;

    // Positive when the right has more room. Written as (0 - d) * -gain so
    // that d = 0 yields a negative zero, which shows as -0.000000 in telemetry.
    const f32 c = (0.f - d) * (-0.002f);

    // Cruise 6500 mm/s, 3000 mm/s less per unit of steering beyond a 0.05
    // dead band; the target speed is formed in double.
    f32 steering;
    f32 target_speed;
    if (c > 1.f)
    {
        steering = 1.f;
        target_speed = static_cast<f32>(6500.0 - 0.95 * 3000.0);
    }
    else if (c < -1.f)
    {
        steering = -1.f;
        target_speed = static_cast<f32>(6500.0 - 0.95 * 3000.0);
    }
    else
    {
        steering = c;
        const double excess = static_cast<double>(std::fabs(c)) - 0.05;
        if (excess > 0.0)
            target_speed = static_cast<f32>(6500.0 - excess * 3000.0);
        else
            target_speed = 6500.f;
    }

    f32 throttle = (target_speed - input.speed) * 0.005f;
    if (throttle > 1.f)
        throttle = 1.f;
    else if (throttle < -1.f)
        throttle = -1.f;

    output[0] = steering;
    output[1] = throttle;
}
