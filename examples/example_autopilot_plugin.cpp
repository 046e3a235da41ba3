// The library's one export: the factory that redeze-headless looks up.

#include "examples/Cfront_lidar_autopilot.h"
#include "sim/autopilot_plugin.h"

extern "C" REDEZE_AUTOPILOT_EXPORT Cautopilot* redeze_create_autopilot()
{
    // Never deleted: the runner keeps it until the process ends.
    return new Cfront_lidar_autopilot();
}
