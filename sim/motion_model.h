#ifndef REDEZE_SIM_MOTION_MODEL_H
#define REDEZE_SIM_MOTION_MODEL_H

#include <irrTypes.h>

// Everything one integration step of the car reads and writes: the animator's
// six members plus the part of the body node's pose that the model changes.
struct motion_state
{
    irr::f32 throttle = 0.f;         // [-1, 1]; > 0 drives, < 0 brakes
    irr::f32 steering = 0.f;         // [-1, 1]; > 0 turns the car to its right
    irr::u32 last_update_ms = 0;     // timer value of the previous step, ms
    irr::f32 speed = 0.f;            // along the car's nose, mm/s, never negative
    irr::f32 acceleration = 0.f;     // longitudinal, mm/s^2, before the speed clamp
    irr::f32 yaw_rate = 0.f;         // rad/s; > 0 turns right (lowers the heading)
    irr::f32 heading_degrees = 0.f;  // Y component of the body's relative rotation
    irr::f32 x = 0.f;                // body's relative position X, mm
    irr::f32 z = 0.f;                // body's relative position Z, mm
};

// Advances the car to time_ms (engine timer, ms): acceleration from the
// commands and drag, then speed, yaw rate, heading and finally position along
// the new heading with the new speed (semi-implicit Euler). Single precision
// except where noted in the definition; the rounding order is part of the
// model so that telemetry stays reproducible.
void motion_step(motion_state& state, irr::u32 time_ms);

#endif
