#ifndef REDEZE_SESSION_PLUGIN_AUTOPILOT_H
#define REDEZE_SESSION_PLUGIN_AUTOPILOT_H

#include <string>

#include "sim/Cautopilot.h"

// Loads the plug-in library at path (see sim/autopilot_plugin.h) and makes
// its autopilot: with the plain factory when parameters is empty, else with
// the parameters factory. Null with one line in error when the file is
// missing or not a library, the factory is missing or not a function, the
// factory throws or returns null. A bare file name in the working folder is
// taken from there (not from the system's library folders).
Cautopilot* load_plugin_autopilot(const std::string& path, const std::string& parameters, std::string& error);

#endif
