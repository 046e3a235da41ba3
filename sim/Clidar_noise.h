#ifndef REDEZE_SIM_CLIDAR_NOISE_H
#define REDEZE_SIM_CLIDAR_NOISE_H

#include <irrTypes.h>

// Gaussian range noise of a lidar, in mm. Written out by hand rather than with
// <random>'s distributions, whose algorithms the standard leaves to each
// library: the noise sequence, and so the telemetry, must be the same with
// every compiler. The generator state is kept by the caller as a plain u32
// (the minimal-standard generator of Park and Miller, seed 1).
class Clidar_noise
{
public:
    // Mean 0 mm, standard deviation 50 mm, nothing cached.
    Clidar_noise();

    // Park-Miller step: state <- 16807 * state mod (2^31 - 1); returns the
    // new state. The state must lie in [1, 2^31 - 2].
    static irr::u32 next(irr::u32& state);
    // Uniform in [0, 1) from two successive generator outputs (53 bits).
    static double uniform(irr::u32& state);

    // A standard normal variate (mean 0, deviation 1) by Marsaglia's polar
    // method. Every second call returns the partner variate cached by the
    // previous one and leaves the generator alone.
    double standard_normal(irr::u32& state);

    double mean;           // mm
    double stddev;         // mm
    double saved;          // the cached partner variate, unscaled
    bool saved_available;  // whether the next standard_normal returns saved
};

#endif
