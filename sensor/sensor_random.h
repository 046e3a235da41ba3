#ifndef REDEZE_SENSOR_SENSOR_RANDOM_H
#define REDEZE_SENSOR_SENSOR_RANDOM_H

#include <cstdint>

// The noise source of the scans, the IMU, the odometry and the cameras: a
// plain value (copied with the sensor's state into snapshots) that gives the
// same numbers with every compiler and library. SplitMix64 steps the state;
// normal variates come from Marsaglia's polar method with one cached partner,
// written out by hand for the reason sim/Clidar_noise.h gives (<random>'s
// distributions differ between libraries). SplitMix64 rather than the
// rangefinders' Park-Miller generator: a scan draws thousands of numbers a
// sample, and one 64-bit step gives a whole 53-bit uniform.
struct sensor_random
{
    std::uint64_t state = 0;
    double spare = 0;        // the cached partner variate, unscaled
    bool has_spare = false;  // whether the next normal() returns spare
};

// A generator started from seed: equal seeds give equal sequences.
sensor_random seeded_random(std::uint64_t seed);

// The next 64 random bits.
std::uint64_t next_bits(sensor_random& random);
// Uniform in [0, 1), 53 bits.
double next_uniform(sensor_random& random);
// A standard normal variate (mean 0, deviation 1); every second call returns
// the partner cached by the previous one.
double next_normal(sensor_random& random);

// A seed for the sensor named name from a run's seed, so that every sensor of
// a car draws its own numbers and the same name always draws the same ones
// (FNV-1a of the name mixed with the run's seed).
std::uint64_t sensor_seed(std::uint64_t run_seed, const char* name);

#endif
