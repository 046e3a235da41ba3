#include "sensor/odometry.h"

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
}

void odometry_step(const odometry_description& d, const body_motion& m, double dt_s, odometry_state& s)
{
    const double slip = d.slip_s * m.forward_acceleration_mm_s2;
    const double half = 0.5 * d.track_mm, centre = d.basics.mount.right_mm;
    const double circumference = 2 * pi * d.wheel_radius_mm;
    const double left = m.forward_mm_s - m.yaw_rate_rad_s * (centre - half) + slip;
    const double right = m.forward_mm_s - m.yaw_rate_rad_s * (centre + half) + slip;
    s.left_turns += left * dt_s / circumference;
    s.right_turns += right * dt_s / circumference;
}

odometry_reading odometry_sample(const odometry_description& d, std::uint64_t sample_us, odometry_state& s)
{
    odometry_reading out;
    out.sample_us = sample_us;
    out.left_ticks = static_cast<std::int64_t>(std::floor(s.left_turns * d.ticks_per_revolution));
    out.right_ticks = static_cast<std::int64_t>(std::floor(s.right_turns * d.ticks_per_revolution));
    if (s.sampled && sample_us > s.last_sample_us)
    {
        const double seconds = (sample_us - s.last_sample_us) * 1e-6;
        const double per_tick = 2 * pi * d.wheel_radius_mm / d.ticks_per_revolution;
        const double left = (out.left_ticks - s.left_ticks) * per_tick / seconds;
        const double right = (out.right_ticks - s.right_ticks) * per_tick / seconds;
        out.speed_mm_s = 0.5 * (left + right);
        out.yaw_rate_rad_s = d.track_mm > 0 ? (left - right) / d.track_mm : 0;
    }
    s.left_ticks = out.left_ticks;
    s.right_ticks = out.right_ticks;
    s.last_sample_us = sample_us;
    s.sampled = true;
    return out;
}
