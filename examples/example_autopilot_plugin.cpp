// The library's exports: the factories that the simulator looks up.

#include <iostream>
#include <string>

#include "examples/Cfront_lidar_autopilot.h"
#include "sim/autopilot_plugin.h"

extern "C" REDEZE_AUTOPILOT_EXPORT Cautopilot* redeze_create_autopilot()
{
    // Never deleted: the runner keeps it until the process ends.
    return new Cfront_lidar_autopilot();
}

// For tuning: "steering_gain=0.0025,top_speed=7500" and so on (the names
// and ranges are front_lidar_parameters'). Text it cannot take gives no
// autopilot, and its reason on standard error.
extern "C" REDEZE_AUTOPILOT_EXPORT Cautopilot* redeze_create_autopilot_with(const char* parameters)
{
    front_lidar_parameters values;
    std::string error;
    if (!parse_front_lidar_parameters(parameters, values, error))
    {
        std::cerr << "redeze_example_autopilot: " << error << std::endl;
        return nullptr;
    }
    return new Cfront_lidar_autopilot(values);
}
