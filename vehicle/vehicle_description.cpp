#include "vehicle/vehicle_description.h"

namespace
{
const double degree = 3.14159265358979323846 / 180;
}

const char* model_name(vehicle_dynamics::model_kind model)
{
    switch (model)
    {
    case vehicle_dynamics::model_kind::built_in:
        return "built-in";
    case vehicle_dynamics::model_kind::kinematic:
        return "kinematic";
    case vehicle_dynamics::model_kind::single_track:
        return "single-track";
    }
    return "";
}

single_track_parameters single_track_parameters_of(const vehicle_description& v)
{
    const vehicle_dynamics& d = v.dynamics;
    single_track_parameters p;
    p.model = d.model == vehicle_dynamics::model_kind::kinematic
                  ? single_track_parameters::model_kind::kinematic
                  : single_track_parameters::model_kind::dynamic;
    p.wheelbase_m = v.wheelbase_mm / 1000;
    p.rear_axle_to_centre_of_mass_m = d.centre_of_mass_ahead_of_rear_axle_mm / 1000;
    p.max_wheel_angle_rad = v.steering.max_angle_deg * degree;
    p.centre_offset_rad = v.steering.centre_offset_deg * degree;
    p.servo_time_constant_s = v.steering.servo_time_constant_s;
    p.servo_rate_rad_s = v.steering.servo_rate_deg_per_s * degree;
    p.motor_time_constant_s = v.motor.time_constant_s;
    p.cm1_mps2 = d.drivetrain.cm1_n / d.mass_kg;
    p.cm2_per_s = d.drivetrain.cm2_n_s_per_m / d.mass_kg;
    p.cr0_mps2 = d.drivetrain.cr0_n / d.mass_kg;
    p.cr2_per_m = d.drivetrain.cr2_n_s2_per_m2 / d.mass_kg;
    p.brake_mps2 = d.brake_n / d.mass_kg;
    p.reverse = d.reverse;
    p.yaw_inertia_per_mass_m2 = d.yaw_inertia_kg_m2 / d.mass_kg;
    p.front_tyre = d.front_tyre;
    p.rear_tyre = d.rear_tyre;
    p.kinematic_below_mps = d.blend.kinematic_below_mps;
    p.dynamic_above_mps = d.blend.dynamic_above_mps;
    p.sub_step_s = d.sub_step_s;
    return p;
}

double centre_of_mass_forward_mm(const vehicle_description& v)
{
    return v.rear_axle_forward_mm + v.dynamics.centre_of_mass_ahead_of_rear_axle_mm;
}
