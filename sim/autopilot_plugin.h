#ifndef REDEZE_SIM_AUTOPILOT_PLUGIN_H
#define REDEZE_SIM_AUTOPILOT_PLUGIN_H

#include "sim/Cautopilot.h"

// Driving programs in their own shared library, loaded by the headless
// runner with --autopilot path/to/library (a .so, .dylib or .dll).
//
// The library exports one C function with this exact name and signature:
//
//     extern "C" REDEZE_AUTOPILOT_EXPORT Cautopilot* redeze_create_autopilot();
//
// Called once, right after the library is loaded and before the simulator
// starts. It returns a new autopilot, or null when it cannot make one (the
// runner then stops with an error). The object is never deleted and the
// library never unloaded: both live until the process ends, exactly like
// the built-in autopilot of the windowed program.
//
// The library is compiled against sim/Cautopilot.h and sim/autopilot_input.h
// (and Irrlicht's irrTypes.h for the number types) with the same compiler
// family as the simulator: the interface is a C++ virtual call. It needs
// nothing else from the simulator and must not link redeze_core.
//
// The runner switches the autopilot on as F3 does: one call with
// input.restart = 1 at time 0, then one ordinary call per frame.

#if defined(_WIN32)
#define REDEZE_AUTOPILOT_EXPORT __declspec(dllexport)
#else
#define REDEZE_AUTOPILOT_EXPORT __attribute__((visibility("default")))
#endif

// The symbol the runner looks up.
#define REDEZE_AUTOPILOT_FACTORY_NAME "redeze_create_autopilot"

extern "C" typedef Cautopilot* (*redeze_autopilot_factory)();

#endif
