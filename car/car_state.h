#ifndef REDEZE_CAR_CAR_STATE_H
#define REDEZE_CAR_CAR_STATE_H

#include <vector>

#include <irrlicht.h>

#include "car/car_description.h"
#include "sim/Ccommand_delay.h"
#include "world/track_layout.h"

// One rangefinder's changing part: its reading and its random sources.
struct rangefinder_state
{
    irr::f32 distance = 0.f;         // latest reading with noise, mm; 0 = no echo
    irr::u32 generator = 1;          // the noise's Park-Miller state
    double saved = 0.0;              // the Gaussian source's cached partner variate, unscaled
    bool saved_available = false;    // whether the next variate is saved
    irr::u32 dropout_generator = 1;  // the dropout decisions' Park-Miller state
};

// The lap timing (the arch): the state of the windowed program's lap gate.
struct lap_timing
{
    bool first_crossing = true;       // the next accepted passage only starts the timing
    irr::u32 last_crossing_ms = 0;    // time of the latest accepted passage or race reset, ms
    irr::u32 lap_count = 0;           // completed laps
    irr::f32 best_lap_seconds = 0.f;  // s; 0 before the first lap
    std::vector<irr::f32> lap_times;  // s, oldest first
    bool in_gate = false;             // inside the arch's box since the latest accepted passage
};

// Everything about one car that changes from frame to frame: what the frame
// step (car/car_step.h) reads and writes, and what a reset, a snapshot, a
// restore and the frame record take from it whole. The car itself (its
// body, mounts, constants) is its car_description.
//
// World frame: the engine's, left-handed, Y up, the floor at Y = 0, mm;
// the body's rotation in degrees, as its scene node takes it.
struct car_state
{
    // The body node's pose: position (mm) and rotation (degrees: X 0, Y the
    // heading, 0 facing -X and lower to the right, Z the roll of 180).
    irr::core::vector3df position;
    irr::core::vector3df rotation;
    // The pose the lap gate and the rangefinders see at the next frame's
    // start, as the scene graph's absolute transformations keep it: the
    // body's absolute transformation where the latest frame (or a placement
    // by hand) left it. Not placed: a car never animated, whose nodes all
    // still have the transformations the engine gave them when they were
    // made (the first frame's beams start at the world's origin).
    bool placed = false;
    irr::core::matrix4 placed_body;

    // The motion model's state (sim/motion_model.h).
    irr::f32 throttle = 0.f;      // smoothed command, [-1, 1]
    irr::f32 steering = 0.f;      // smoothed command, [-1, 1], > 0 right
    irr::u32 last_update_ms = 0;  // time of the latest motion step, ms
    irr::f32 speed = 0.f;         // forward, mm/s, never negative
    irr::f32 acceleration = 0.f;  // longitudinal, mm/s^2
    irr::f32 yaw_rate = 0.f;      // rad/s, > 0 turning right
    // The front wheels' shown steering (smoothed apart from the car's), [-1, 1].
    irr::f32 wheel_steering = 0.f;
    // The commands given but not yet acted on (car_description::command_delay_frames).
    Ccommand_delay delay;

    // Who drives, and with what.
    bool autopilot_active = false;
    irr::f32 user_steering = 0.f;  // the user's own commands, added to the autopilot's
    irr::f32 user_throttle = 0.f;
    irr::f32 steering_command = 0.f;  // the mixed commands of the latest frame, [-1, 1]
    irr::f32 throttle_command = 0.f;

    // One per rangefinder of the description, in its order.
    std::vector<rangefinder_state> rangefinders;

    lap_timing laps;
};

// The car as start-up leaves it: at start (the body's position at
// track_layout::start_y, heading start.heading_degrees, rolled 180 degrees),
// at rest, never animated, the autopilot off, every rangefinder without a
// reading and its noise seeded from seed (sim/lidar_seed.h).
car_state starting_car(const car_description& car, const track_layout::car_pose& start, irr::u32 seed);

// F2, the race reset, at time now (ms): the laps cleared, the car back at
// start and stopped, the autopilot off, the pending commands dropped. The
// pose the sensors see stays where it was until the next frame moves the
// car; the smoothed commands and the readings stay too.
void reset_race(car_state& state, const track_layout::car_pose& start, irr::u32 now);

// Puts the car where the latest frame left it in the eyes of the sensors
// and the gate (a placement by hand: a restored or held car).
void place_sensors(car_state& state);

#endif
