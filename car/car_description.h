#ifndef REDEZE_CAR_CAR_DESCRIPTION_H
#define REDEZE_CAR_CAR_DESCRIPTION_H

#include <string>
#include <vector>

#include <irrlicht.h>

#include "sim/car_variation.h"
#include "sim/varied_motion.h"

// What a car is, as the frame step (car/car_step.h) reads it and nothing
// writes: its body, its motion model, its command smoothing and delay, and
// its rangefinders. Plain values, shared by pointer between the sessions that
// drive the same car. The built-in car is model_car_description(); a varied
// car (sim/car_variation.h) is described_car(variation).
//
// Body frame: the body node's, which is rolled 180 degrees about Z: +X
// forward, -Y up, +Z to the car's right; mm and degrees (the engine's node
// rotations).

// Which object a rangefinder's beam can see (the track's node IDs,
// world/track_layout.h: a mask of them).
enum class beam_target
{
    walls,  // the border (track_layout::walls_mask)
    arch,   // the arch only (track_layout::arch_mask)
};

// One single-beam rangefinder: mounted on a box node, child of the body, it
// measures along that node's local +X axis.
struct rangefinder_description
{
    std::string name;               // "Left"
    irr::core::vector3df position;  // mount, body frame, mm
    irr::core::vector3df rotation;  // mount, body frame, degrees (the node's relative rotation)
    irr::f32 range_mm = 6000.f;     // length of the beam
    beam_target sees = beam_target::walls;
    bool sees_cars = true;          // other cars' bodies end the beam too (the top lidar: no)
    irr::u32 seed_index = 0;        // its noise generator starts at lidar_generator_start(seed, seed_index)
    double noise_mean_mm = 0.0;     // bias added to every echo, mm
    double noise_stddev_mm = 50.0;  // Gaussian noise of every echo, mm
    // Lost readings: each frame, with this probability, the reading is 0 as
    // without an echo; drawn from a Park-Miller state of its own, which
    // starts at dropout_start. 0 draws nothing (the model car).
    double dropout = 0.0;
    irr::u32 dropout_start = 1;
};

// How the motion is stepped.
enum class car_motion
{
    // sim/motion_model.h's motion_step, the built-in car's, bit for bit.
    model,
    // The same model with other constants (dynamics) on commands delayed by
    // command_delay_frames (sim/varied_motion.h).
    varied,
};

struct car_description
{
    // The body box, mm: centred on the body node's origin.
    irr::f32 body_length_mm = 230.f;
    irr::f32 body_height_mm = 36.f;
    irr::f32 body_width_mm = 90.f;
    irr::f32 wheelbase_mm = 200.f;
    // The outline the wall contact judges (world/wall_contact_from_engine.h):
    // the wheels reach this far ahead of and behind the origin, and to
    // either side of it, mm.
    double footprint_half_length_mm = 124;
    double footprint_half_width_mm = 90;

    car_motion motion = car_motion::model;
    car_dynamics dynamics;  // with car_motion::varied
    irr::u32 command_delay_frames = 0;
    // Per frame, not per second: the car's commands move this share of the
    // way to the mixed commands each frame, the front wheels' shown
    // steering this share.
    irr::f32 command_smoothing = 0.33f;
    irr::f32 wheel_smoothing = 0.4f;
    // The front wheels' turn at full lock as the window shows it, degrees.
    irr::f32 wheel_lock_degrees = 45.f;

    // Left, Right, Front, Top for the built-in car: the autopilot's four
    // readings and the telemetry's, in that order.
    std::vector<rangefinder_description> rangefinders;
};

// The built-in car: the 230 x 90 mm body, the model's motion, the four
// lidars (Left, Right, Front, Top) as the robot assembly mounts them.
car_description model_car_description();

// The model car as variation changes it: its dynamics and command delay,
// the lidars' noise, bias, dropouts and mounting yaw errors. A variation
// with the model's values (is_model_car) gives the model car itself.
car_description described_car(const car_variation& variation);

// A mount's rotation turned by yaw_degrees about the car's vertical axis,
// > 0 to the car's right, as one rotation of the node (degrees).
irr::core::vector3df turned_mount(const irr::core::vector3df& rotation, irr::f32 yaw_degrees);

#endif
