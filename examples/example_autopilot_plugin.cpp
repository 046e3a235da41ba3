// The library's exports: the factories that the simulator looks up.

#include <cstring>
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

// The state hooks: the filter's memory as 9 bytes (a flag, then the time and
// the filtered reading as they lie in memory: the simulator and this library
// run on one machine), so that a snapshot of a run continues this autopilot
// exactly where it was.
namespace
{
const size_t state_bytes = 1 + sizeof(irr::u32) + sizeof(irr::f32);
}

extern "C" REDEZE_AUTOPILOT_EXPORT size_t redeze_save_autopilot(Cautopilot* autopilot, unsigned char* buffer,
                                                                size_t capacity)
{
    if (capacity < state_bytes)
        return state_bytes;
    const Cfront_lidar_autopilot::memory m = static_cast<Cfront_lidar_autopilot*>(autopilot)->save();
    buffer[0] = m.have_previous ? 1 : 0;
    std::memcpy(buffer + 1, &m.previous_ms, sizeof m.previous_ms);
    std::memcpy(buffer + 1 + sizeof m.previous_ms, &m.filtered_difference, sizeof m.filtered_difference);
    return state_bytes;
}

extern "C" REDEZE_AUTOPILOT_EXPORT int redeze_restore_autopilot(Cautopilot* autopilot,
                                                                const unsigned char* bytes, size_t size)
{
    if (size != state_bytes || bytes[0] > 1)
        return 1;
    Cfront_lidar_autopilot::memory m;
    m.have_previous = bytes[0] == 1;
    std::memcpy(&m.previous_ms, bytes + 1, sizeof m.previous_ms);
    std::memcpy(&m.filtered_difference, bytes + 1 + sizeof m.previous_ms, sizeof m.filtered_difference);
    static_cast<Cfront_lidar_autopilot*>(autopilot)->restore(m);
    return 0;
}
