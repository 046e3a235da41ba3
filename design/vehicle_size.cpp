#include "design/vehicle_size.h"

#include <algorithm>
#include <cmath>

#include "vehicle/vehicle_description.h"

double tightest_bend_mm(const vehicle_size& vehicle)
{
    return vehicle.full_lock_radius_mm + vehicle.footprint_width_mm;
}

double narrowest_walls_mm(const vehicle_size& vehicle)
{
    return vehicle.footprint_length_mm;
}

vehicle_size vehicle_size_of(const vehicle_description& vehicle)
{
    using model_kind = vehicle_dynamics::model_kind;
    vehicle_size s;
    s.footprint_length_mm = vehicle.footprint.length_mm;
    s.footprint_width_mm = vehicle.footprint.width_mm;
    s.height_mm = vehicle.body.centre_above_floor_mm + vehicle.body.height_mm / 2;
    if (vehicle.dynamics.model == model_kind::built_in)
    {
        s.full_lock_radius_mm = model_car_size.full_lock_radius_mm;
        s.cornering_radius_mm = model_car_size.cornering_radius_mm;
        return s;
    }
    const double pi = 3.14159265358979323846;
    const double lock_deg = vehicle.steering.max_angle_deg - std::fabs(vehicle.steering.centre_offset_deg);
    const double rear_axle_path_mm = vehicle.wheelbase_mm / std::tan(lock_deg * pi / 180);
    s.full_lock_radius_mm = std::hypot(rear_axle_path_mm, vehicle.rear_axle_forward_mm);
    s.cornering_radius_mm = s.full_lock_radius_mm;
    if (vehicle.dynamics.model == model_kind::single_track)
    {
        const double mu = std::min(vehicle.dynamics.front_tyre.d, vehicle.dynamics.rear_tyre.d);
        const double v_m_s = autopilot_cornering_mm_s / 1000;
        s.cornering_radius_mm = std::max(s.cornering_radius_mm, v_m_s * v_m_s / (mu * 9.81) * 1000);
    }
    return s;
}

bool same_size(const vehicle_size& a, const vehicle_size& b)
{
    return a.footprint_length_mm == b.footprint_length_mm && a.footprint_width_mm == b.footprint_width_mm &&
           a.full_lock_radius_mm == b.full_lock_radius_mm && a.cornering_radius_mm == b.cornering_radius_mm &&
           a.height_mm == b.height_mm;
}
