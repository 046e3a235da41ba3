#ifndef REDEZE_PLUGIN_PLUGIN_AUTOPILOT_H
#define REDEZE_PLUGIN_PLUGIN_AUTOPILOT_H

#include <string>

#include "sim/autopilot_plugin.h"

// Loads the plug-in library at path (see sim/autopilot_plugin.h) and makes
// its autopilot: with the plain factory when parameters is empty, else with
// the parameters factory. Null with one line in error when the file is
// missing or not a library, the factory is missing or not a function, the
// factory throws or returns null. A bare file name in the working folder is
// taken from there (not from the system's library folders).
//
// state, when given, receives the library's optional state hooks
// (redeze_save_autopilot and redeze_restore_autopilot), null when it lacks
// either of the pair.
struct plugin_state_hooks
{
    redeze_autopilot_save save = nullptr;
    redeze_autopilot_restore restore = nullptr;
};
Cautopilot* load_plugin_autopilot(const std::string& path, const std::string& parameters, std::string& error,
                                  plugin_state_hooks* state = nullptr);

// Loads the plug-in library at path and finds the factory a session would
// call (the parameters factory when with_parameters, else the plain one),
// without calling it: what a sweep asks of each plug-in before its first
// run, since the parameters, which the factory may refuse, change from run
// to run. False with load_plugin_autopilot's line in error when the file is
// missing or not a library, or the factory is missing or not a function.
bool find_plugin_factory(const std::string& path, bool with_parameters, std::string& error);

#endif
