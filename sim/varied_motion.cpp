#include "sim/varied_motion.h"

#include <cmath>

using irr::f32;
using irr::u32;

car_dynamics dynamics_of(const car_variation& v)
{
    car_dynamics d;
    d.drive_gain = v.drive_gain;
    d.rolling_resistance = v.rolling_resistance;
    d.linear_drag = 0.2f * v.drag_factor;
    d.cubic_drag = 2.f * v.drag_factor;
    d.turn_radius_per_speed = v.turn_radius_per_speed;
    d.turn_radius_base = v.turn_radius_base;
    d.steering_gain = v.steering_gain;
    d.steering_offset = v.steering_offset;
    return d;
}

void motion_step(motion_state& s, u32 time_ms, const car_dynamics& c)
{
    // Each line is its twin's in motion_model.cpp with a constant made a
    // value; the comments there say why each rounding is where it is.
    const f32 dt = static_cast<f32>(time_ms - s.last_update_ms) / 1000.f;
    s.last_update_ms = time_ms;

    const double speed_m_s = s.speed / 1000.f;
    const f32 cube = static_cast<f32>(speed_m_s * speed_m_s * speed_m_s);
    const f32 drag = c.cubic_drag * cube;

    f32 a;
    if (s.speed > 0.f && s.throttle < 0.f)
        a = c.drive_gain * s.throttle - c.rolling_resistance - drag;
    else if (s.throttle > 0.f)
        a = c.drive_gain * s.throttle - c.rolling_resistance - c.linear_drag * s.speed - drag;
    else
        a = -c.rolling_resistance - drag;
    s.acceleration = a;

    const f32 v = a * dt + s.speed;
    f32 k;
    if (v > 0.f)
    {
        s.speed = v;
        k = v / (c.turn_radius_per_speed * v + c.turn_radius_base);
    }
    else
    {
        s.speed = 0.f;
        k = 0.f;
    }

    // The servo: gain and trim on the command, within the full lock.
    f32 wheels = c.steering_gain * s.steering + c.steering_offset;
    wheels = wheels < -1.f ? -1.f : wheels > 1.f ? 1.f : wheels;
    const double steering = wheels;
    const f32 steering_cube = static_cast<f32>(steering * steering * steering);
    const double shape =
        static_cast<double>(0.45f * wheels) + static_cast<double>(0.55f) * static_cast<double>(steering_cube);
    s.yaw_rate = static_cast<f32>(shape) * k;

    s.heading_degrees = s.heading_degrees - 57.2957763671875f * s.yaw_rate * dt;

    const f32 h = s.heading_degrees * 0.01745329238474369f;
    const f32 d = dt * s.speed;
    s.x = s.x - std::cos(h) * d;
    s.z = s.z - std::sin(h) * d;
}
