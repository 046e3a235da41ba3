#ifndef REDEZE_SIM_LIDAR_SEED_H
#define REDEZE_SIM_LIDAR_SEED_H

#include <irrTypes.h>

// The lidars' noise generators are seeded from one run seed N (any unsigned
// 32-bit value), each sensor from its own start state, so that equal seeds
// give identical runs and different seeds different noise.
//
// Sensor i (0 "Left", 1 "Right", 2 "Front", 3 "Top") starts its
// Park-Miller generator at
//
//     d = (N - 1) mod 2^32,   q = d div M,   r = d mod M,   M = 2^31 - 2
//     state_i = 1 + (r * A_i + q * B_i) mod M
//
// with the fixed multipliers A_i and B_i of lidar_seed.cpp (A_i prime to M). Seed 1
// gives state 1 for every sensor, the generators' historical start, so runs
// without a seed keep their bytes; seed 0 is d = 2^32 - 1, an ordinary
// value. Every state lies in [1, 2^31 - 2], the generator's valid range.
// For one sensor r -> state is a bijection, and since B_i / A_i differs
// between sensors, no two seeds give the same four start states.
enum
{
    lidar_sensor_count = 4
};

irr::u32 lidar_generator_start(irr::u32 seed, unsigned sensor);

#endif
