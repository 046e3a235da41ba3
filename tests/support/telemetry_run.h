#ifndef REDEZE_TESTS_SUPPORT_TELEMETRY_RUN_H
#define REDEZE_TESTS_SUPPORT_TELEMETRY_RUN_H

#include <string>

#include <irrTypes.h>

// The telemetry file's text of the model car driven by the basic autopilot
// on the build's default track for seconds of simulated time, frame_ms
// apart: a log the simulator itself wrote, of the car it was made by.
std::string basic_autopilot_telemetry(double seconds, irr::u32 frame_ms = 16);

#endif
