#include "car/car_limits.h"

#include <algorithm>
#include <cmath>
#include <limits>

car_limits limits_of(const car_description& car)
{
    const car_dynamics& d = car.dynamics;  // the model's values for the model car
    car_limits l;
    l.drive_mm_s2 = car_limits::max_command * d.drive_gain;
    l.resistance_mm_s2 = d.rolling_resistance;
    l.linear_drag = d.linear_drag;
    l.cubic_drag = d.cubic_drag;
    // The drive left after the rolling resistance against the drag of
    // sim/motion_model.cpp: a - b v - c (v / 1000)^3, which falls with v;
    // found by bisection to within a millimetre a second, rounded up.
    const double a = l.drive_mm_s2 - l.resistance_mm_s2;
    const auto net = [&](double v)
    {
        return a - l.linear_drag * v - l.cubic_drag * std::pow(v / 1000, 3);
    };
    if (a <= 0)
        l.terminal_mm_s = 0;
    else if (l.linear_drag <= 0 && l.cubic_drag <= 0)
        l.terminal_mm_s = std::numeric_limits<double>::infinity();
    else
    {
        double low = 0, high = 1;
        while (net(high) > 0)
            high *= 2;
        while (high - low > 1)
        {
            const double mid = (low + high) / 2;
            (net(mid) > 0 ? low : high) = mid;
        }
        l.terminal_mm_s = high;
    }
    // Yaw rate = steering shape * v / (p v + r0) < shape / p: the model
    // car's shape (0.45 s + 0.55 s^3) takes its command as it comes; a
    // varied car's servo clamps the wheels to full lock (shape 1).
    const double s = car_limits::max_command;
    const double shape = car.motion == car_motion::model ? 0.45 * s + 0.55 * s * s * s : 1.0;
    l.yaw_rate_rad_s = shape / std::max<double>(d.turn_radius_per_speed, 1e-6);
    return l;
}

double top_speed_mm_s(const car_limits& limits, double elapsed_s, irr::u32 frame_ms)
{
    const double frame_s = frame_ms / 1000.0;
    return std::min(limits.terminal_mm_s + limits.drive_mm_s2 * frame_s, limits.drive_mm_s2 * elapsed_s);
}

double top_acceleration_mm_s2(const car_limits& limits, double top_mm_s, irr::u32 frame_ms)
{
    const double drag = limits.linear_drag * top_mm_s + limits.cubic_drag * std::pow(top_mm_s / 1000, 3);
    const double held = top_mm_s / (std::max<irr::u32>(frame_ms, 1) / 1000.0);
    return std::max(limits.drive_mm_s2 + limits.resistance_mm_s2 + drag, held);
}
