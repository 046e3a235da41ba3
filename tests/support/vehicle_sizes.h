#ifndef REDEZE_TESTS_SUPPORT_VEHICLE_SIZES_H
#define REDEZE_TESTS_SUPPORT_VEHICLE_SIZES_H

#include <string>
#include <vector>

#include "design/vehicle_size.h"

// The sizes of the three built-in vehicles (assets/vehicles/NAME.json), as
// the tests and benchmarks of tracks for a vehicle take them.
struct sized_vehicle
{
    std::string name;
    vehicle_size size;
};

// model-car first, then racer-1-10 and compact-1-16.
const std::vector<sized_vehicle>& builtin_vehicle_sizes();

#endif
