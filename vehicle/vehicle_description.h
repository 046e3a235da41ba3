#ifndef REDEZE_VEHICLE_VEHICLE_DESCRIPTION_H
#define REDEZE_VEHICLE_VEHICLE_DESCRIPTION_H

#include <string>
#include <vector>

#include "sim/pacejka_tyre.h"
#include "sim/single_track_model.h"
#include "vehicle/vehicle_sensor.h"

// A car as its vehicle file describes it: JSON whose first key is "format":
// "redeze-vehicle 1", read by read_vehicle_description (vehicle_reader.h).
// Every key, its unit, range and default is in the format table,
// vehicle_fields.cpp; the fields here carry the same names.
//
// Body frame: the centre of the body's box, +x forward, +y to the car's
// right, up; lengths in millimetres as the simulator's scene has them, the
// dynamics in SI units as their sources give them.
struct vehicle_body
{
    double length_mm = 0;
    double width_mm = 0;
    double height_mm = 0;
    double centre_above_floor_mm = 0;  // the box's centre above the floor
};

// The car seen from above as wall contact and the other cars judge it: a
// rectangle about the body's centre.
struct vehicle_footprint
{
    double length_mm = 0;
    double width_mm = 0;
    bool given = false;  // false: the body's length and width
};

struct vehicle_steering
{
    double max_angle_deg = 0;      // the wheels' largest angle either way
    double centre_offset_deg = 0;  // the wheels' angle at steering 0, > 0 right
    // built-in: the share of the way to the command the wheels go each frame
    double smoothing_per_frame = 0;
    // kinematic and single-track: the servo's lag and its fastest turn
    double servo_time_constant_s = 0;  // 0: none
    double servo_rate_deg_per_s = 0;   // 0: unlimited
};

struct vehicle_motor
{
    double smoothing_per_frame = 0;  // built-in, as the steering's
    double time_constant_s = 0;      // kinematic and single-track; 0: none
};

// F = (cm1 - cm2 v) throttle - cr0 - cr2 v^2, v in m/s.
struct vehicle_drivetrain
{
    double cm1_n = 0;
    double cm2_n_s_per_m = 0;
    double cr0_n = 0;
    double cr2_n_s2_per_m2 = 0;
};

struct vehicle_blend
{
    double kinematic_below_mps = 0;
    double dynamic_above_mps = 0;
};

struct vehicle_dynamics
{
    enum class model_kind
    {
        built_in,      // sim/motion_model.h with its constants
        kinematic,     // sim/single_track_model.h, kinematic
        single_track,  // sim/single_track_model.h, dynamic
    };
    model_kind model = model_kind::built_in;
    bool reverse = false;
    double command_delay_s = 0;
    // kinematic and single-track
    double mass_kg = 0;
    double centre_of_mass_ahead_of_rear_axle_mm = 0;
    vehicle_drivetrain drivetrain;
    double brake_n = 0;
    double sub_step_s = 0;
    // single-track
    double yaw_inertia_kg_m2 = 0;
    pacejka_tyre front_tyre;
    pacejka_tyre rear_tyre;
    vehicle_blend blend;
};

struct vehicle_description
{
    std::string name;
    std::string description;
    vehicle_body body;
    double wheelbase_mm = 0;
    double track_mm = 0;
    double rear_axle_forward_mm = 0;  // the rear axle ahead of the body's centre (< 0: behind)
    double wheel_radius_mm = 0;
    vehicle_footprint footprint;  // the body's length and width unless given
    vehicle_steering steering;
    vehicle_motor motor;
    vehicle_dynamics dynamics;
    std::vector<vehicle_sensor> sensors;
};

// The model's name as the file writes it: "built-in", "kinematic", "single-track".
const char* model_name(vehicle_dynamics::model_kind model);

// The single-track model's parameters of a kinematic or single-track
// vehicle (sim/single_track_model.h): SI units, forces per unit mass.
single_track_parameters single_track_parameters_of(const vehicle_description& vehicle);

// The centre of mass's place ahead of the body's centre, mm: where the
// single-track models' pose is, to turn into the body's.
double centre_of_mass_forward_mm(const vehicle_description& vehicle);

#endif
