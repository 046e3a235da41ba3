#include "tests/support/vehicle_sizes.h"

const std::vector<sized_vehicle>& builtin_vehicle_sizes()
{
    // From each vehicle's file: the footprint (the body's when not given);
    // the body centre's full-lock path at 1 m/s, for the single-track
    // models hypot(wheelbase / tan(steering lock), the rear axle's distance
    // behind the body's centre); at 3.65 m/s the same, or for the dynamic
    // model v^2 / (mu g) where the tyres slide first (mu 1.0489,
    // g 9.81 m/s^2); and the body's top (its centre's height and half its
    // own).
    static const std::vector<sized_vehicle> table = {
        {"model-car", model_car_size},
        // 580 x 310 mm, wheelbase 330.2 mm, lock 24.001 degrees, rear axle
        // 165.1 mm behind the centre, body centre 80 mm up, 120 mm high.
        {"racer-1-10", {580, 310, 759.8, 1294.7, 140}},
        // 362.5 x 193.75 mm, wheelbase 206.375 mm, lock 24.001 degrees,
        // rear axle 103.1875 mm behind, kinematic, centre 50 mm up, 75 mm high.
        {"compact-1-16", {362.5, 193.75, 474.9, 474.9, 87.5}},
    };
    return table;
}
