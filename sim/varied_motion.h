#ifndef REDEZE_SIM_VARIED_MOTION_H
#define REDEZE_SIM_VARIED_MOTION_H

#include <irrTypes.h>

#include "sim/car_variation.h"
#include "sim/motion_model.h"

// The constants of the motion model (sim/motion_model.cpp) as values, for a
// car unlike the model. The defaults are the model's, as f32: with them the
// step below is motion_step's, bit for bit (tested), though the model car
// never takes it.
struct car_dynamics
{
    irr::f32 drive_gain = 8000.f;           // mm/s^2 per unit throttle
    irr::f32 rolling_resistance = 1500.f;   // mm/s^2
    irr::f32 linear_drag = 0.2f;            // 1/s, only while driving
    irr::f32 cubic_drag = 2.f;              // mm/s^2 per (m/s)^3
    irr::f32 turn_radius_per_speed = 0.2f;  // s; full-lock path radius = this * v + turn_radius_base
    irr::f32 turn_radius_base = 350.f;      // mm
    irr::f32 steering_gain = 1.f;           // wheels' steering = gain * command + offset, in [-1, 1]
    irr::f32 steering_offset = 0.f;         // command units, > 0 right
};

// The dynamics of a drawn variation: the drag factor scales both drag terms.
car_dynamics dynamics_of(const car_variation& variation);

// motion_step (sim/motion_model.h) with these constants, in the same order
// of operations and roundings; the state's steering is the command, turned
// into the wheels' steering by the gain and the offset first.
void motion_step(motion_state& state, irr::u32 time_ms, const car_dynamics& dynamics);

#endif
