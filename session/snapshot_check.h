#ifndef REDEZE_SESSION_SNAPSHOT_CHECK_H
#define REDEZE_SESSION_SNAPSHOT_CHECK_H

#include <cstddef>
#include <string>

#include <irrTypes.h>

#include "car/car_description.h"
#include "car/car_limits.h"
#include "session/session_snapshot.h"

// What the session restoring a snapshot knows of the runs it can make: its
// frame period, its track's floor and centre line, the pose's parts that no
// frame changes. World frame: the engine's, Y up, floor at Y = 0, mm.
struct snapshot_reach
{
    irr::u32 frame_ms = 16;
    // The floor: the box of the track's walls on the floor plane, with the
    // start pose in it.
    double min_x = 0, max_x = 0, min_z = 0, max_z = 0;
    // The body's height and its rotations about X and Z (degrees), as the
    // session's car starts and every frame keeps them; its start heading.
    float body_y = 0.f, pitch = 0.f, roll = 0.f, start_heading = 0.f;
    // The centre line's length (mm) and points; both 0 without one.
    double line_mm = 0;
    std::size_t line_points = 0;
};

// Whether the snapshot holds a state that a run of car (the snapshot's own
// car: its variation's, else the model; limits: limits_of(car), worked out
// once with the car) on that floor can reach, checked
// field by field: every number finite; times within the sessions' cap
// (judge/run_rule.h: max_run_ms), the frame count and time agreeing, no
// event later than the time; the pose on the floor (its box widened by
// what the car can drive in the snapshot's time at its top speed, and a
// metre), at the body's height and roll; speed, acceleration and yaw rate
// within car/car_limits.h's bounds; commands within car_limits::max_command;
// readings within their beams' range and noise; the noise's and dropouts'
// Park-Miller states in [1, 2^31 - 2], the Gaussian source's saved variate
// one it can draw; the laps' times, the judgement's and the centre line's
// progress and place what they can be; the variation within its bounds
// (sim/car_variation.h); the plug-in's state within the cap. False with one
// line in error naming the first field that is not ("the snapshot's car
// speed is -1e+06 mm/s; a run reaches 0 to 15874 mm/s").
bool check_snapshot(const session_snapshot& snapshot, const car_description& car, const car_limits& limits,
                    const snapshot_reach& reach, std::string& error);

#endif
