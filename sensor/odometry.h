#ifndef REDEZE_SENSOR_ODOMETRY_H
#define REDEZE_SENSOR_ODOMETRY_H

#include <cstdint>

#include "sensor/body_motion.h"
#include "sensor/sensor_description.h"

// Wheel encoders (sensor_description.h): the wheels turn every frame
// (odometry_step), the ticks are read at the sensor's samples
// (odometry_sample).
//
// A wheel at (f, s) in the body frame (forward, right; the mount point is the
// axle's centre, the wheels track_mm apart) rolls with the forward speed of
// its contact point, u - w s (w the yaw rate, > 0 turning right: the left
// wheel, s < 0, runs faster), plus the slip, slip_s times the forward
// acceleration. Over a frame of dt seconds it turns by that speed's
// distance, dt times the frame's new speed: the built-in model moves the car
// by its new speed too (semi-implicit Euler), so the wheels roll exactly the
// car's way. Ticks count whole steps of 1 / ticks_per_revolution turn,
// towards minus infinity (a quadrature encoder counts down when the wheel
// turns back). The sample's speed and yaw rate are what the ticks say over
// the interval since the previous sample (0 at the first).

struct odometry_reading
{
    std::uint64_t sample_us = 0;
    std::int64_t left_ticks = 0;   // cumulative since the run's start (the one wheel's when track_mm is 0)
    std::int64_t right_ticks = 0;  // the same as left_ticks when track_mm is 0
    double speed_mm_s = 0;         // of the axle's centre, from the ticks
    double yaw_rate_rad_s = 0;     // from the two wheels' ticks; 0 with one encoder
};

struct odometry_state
{
    double left_turns = 0;  // revolutions since the run's start
    double right_turns = 0;
    std::int64_t left_ticks = 0;  // at the previous sample
    std::int64_t right_ticks = 0;
    std::uint64_t last_sample_us = 0;
    bool sampled = false;
};

// The wheels' turn over a frame of dt_s seconds that ended with motion.
void odometry_step(const odometry_description& description, const body_motion& motion, double dt_s,
                   odometry_state& state);

// The sample at sample_us.
odometry_reading odometry_sample(const odometry_description& description, std::uint64_t sample_us,
                                 odometry_state& state);

#endif
