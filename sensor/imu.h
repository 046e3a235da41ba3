#ifndef REDEZE_SENSOR_IMU_H
#define REDEZE_SENSOR_IMU_H

#include <cstdint>

#include "sensor/body_motion.h"
#include "sensor/sensor_description.h"
#include "sensor/sensor_random.h"

// An IMU's sample: the specific force and the angular rate at its mount, in
// its own frame (forward, right, down; sensor_description.h), from the
// body's motion, plus the description's bias, its random walk and white
// noise.
//
// The arithmetic, in the body frame (FRD) with the angular velocity
// W = (0, 0, yaw rate) (> 0 turns right) and the mount point r (mm):
//   acceleration of the body origin  a0 = (du/dt - w v, dv/dt + w u, 0)
//   of the mount point               a  = a0 + dW/dt x r + W x (W x r)
//   specific force                   f  = a - g, g = (0, 0, 9806.65 mm/s^2)
// then turned into the sensor's frame by the mount's yaw, pitch and roll.

// Standard gravity, mm/s^2.
constexpr double standard_gravity_mm_s2 = 9806.65;

struct imu_reading
{
    std::uint64_t sample_us = 0;
    double acceleration_mm_s2[3] = {0, 0, 0};  // specific force: forward, right, down
    double angular_rate_rad_s[3] = {0, 0, 0};  // about forward, right, down (yaw rate: > 0 right)
};

// What changes from sample to sample: the biases and their noise source.
struct imu_state
{
    double acceleration_bias_mm_s2[3] = {0, 0, 0};
    double angular_rate_bias_rad_s[3] = {0, 0, 0};
    std::uint64_t last_sample_us = 0;
    bool sampled = false;  // a sample has been taken (the walk starts from it)
    sensor_random random;
};

// The state a run starts with: the description's starting biases.
imu_state imu_start(const imu_description& description, std::uint64_t seed);

// The noise-free reading of an IMU at mount on a car in motion.
imu_reading imu_exact(const sensor_mount& mount, const body_motion& motion);

// The sample at sample_us: the biases walk by their deviation times the
// square root of the seconds since the previous sample, then white noise is
// added (draws in this order: the six walks, the six noises, each forward,
// right, down, accelerations first; none for a deviation of 0).
imu_reading imu_sample(const imu_description& description, const body_motion& motion, std::uint64_t sample_us,
                       imu_state& state);

#endif
