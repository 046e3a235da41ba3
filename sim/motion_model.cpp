#include "sim/motion_model.h"

#include <cmath>

using irr::f32;
using irr::u32;

void motion_step(motion_state& s, u32 time_ms)
{
    // Unsigned difference so that a timer wrap-around still gives a small step.
    const f32 dt = static_cast<f32>(time_ms - s.last_update_ms) / 1000.f;
    s.last_update_ms = time_ms;

    // Aerodynamic-like drag, 2 mm/s^2 per (m/s)^3. The cube is taken in double
    // so that its single rounding happens on the way back to f32.
    const double speed_m_s = s.speed / 1000.f;
    const f32 cube = static_cast<f32>(speed_m_s * speed_m_s * speed_m_s);
    const f32 drag = 2.f * cube;

    // Drive gain 8000 mm/s^2 per unit throttle, rolling resistance 1500 mm/s^2;
    // linear drag 0.2 1/s only while driving. A standing car cannot brake
    // backwards: a negative throttle then falls through to rolling resistance.
    f32 a;
    if (s.speed > 0.f && s.throttle < 0.f)
        a = 8000.f * s.throttle - 1500.f - drag;
    else if (s.throttle > 0.f)
        a = 8000.f * s.throttle - 1500.f - 0.2f * s.speed - drag;
    else
        a = -1500.f - drag;
    s.acceleration = a;

    // The turn factor makes the full-lock path radius 0.2 s * v + 350 mm.
    const f32 v = a * dt + s.speed;
    f32 k;
    if (v > 0.f)
    {
        s.speed = v;
        k = v / (0.2f * v + 350.f);
    }
    else
    {
        s.speed = 0.f;
        k = 0.f;
    }

    // Steering shape: 0.45 linear + 0.55 cubic, summed in double.
    const double steering = s.steering;
    const f32 steering_cube = static_cast<f32>(steering * steering * steering);
    const double shape = static_cast<double>(0.45f * s.steering) +
                         static_cast<double>(0.55f) * static_cast<double>(steering_cube);
    s.yaw_rate = static_cast<f32>(shape) * k;

    // Positive yaw rate lowers the heading; 57.2957763671875 is 180/pi in f32.
    s.heading_degrees = s.heading_degrees - 57.2957763671875f * s.yaw_rate * dt;

    // With the body rolled 180 degrees about Z its nose points along
    // (-cos h, 0, -sin h) in the parent frame; 0.01745329238474369 is pi/180 in f32.
    const f32 h = s.heading_degrees * 0.01745329238474369f;
    const f32 d = dt * s.speed;
    s.x = s.x - std::cos(h) * d;
    s.z = s.z - std::sin(h) * d;
}
