#ifndef REDEZE_VEHICLE_TOOL_VEHICLE_TOOL_COMMANDS_H
#define REDEZE_VEHICLE_TOOL_VEHICLE_TOOL_COMMANDS_H

#include <ostream>

#include "vehicle_tool/vehicle_tool_options.h"

// Runs one command of redeze-vehicle: what it found or made on out, each
// fault on err (one line each, naming the file), and the exit code as its
// result (vehicle_tool_options.h). Nothing is written unless the command
// succeeds.
int run_vehicle_tool_command(const vehicle_tool_options& options, std::ostream& out, std::ostream& err);

#endif
