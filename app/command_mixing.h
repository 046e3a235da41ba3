#ifndef REDEZE_APP_COMMAND_MIXING_H
#define REDEZE_APP_COMMAND_MIXING_H

#include <irrlicht.h>

// Adds the user's command to the autopilot's when it is outside the dead
// band of ±0.05 (tested in double precision, so a user value of 0.05f,
// slightly above 0.05, counts); the sum is clamped to [-1, 1]. Inside the
// dead band the autopilot's value passes unchanged and unclamped.
irr::f32 mix_command(irr::f32 autopilot_command, irr::f32 user_command);

// One frame of first-order smoothing: current moves by `factor` of the way
// towards target. Not scaled by the frame time.
irr::f32 smooth_command(irr::f32 current, irr::f32 target, irr::f32 factor);

#endif
