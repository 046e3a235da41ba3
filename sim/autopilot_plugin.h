#ifndef REDEZE_SIM_AUTOPILOT_PLUGIN_H
#define REDEZE_SIM_AUTOPILOT_PLUGIN_H

#include <stddef.h>

#include "sim/Cautopilot.h"

// Driving programs in their own shared library, loaded with
// --autopilot path/to/library (a .so, .dylib or .dll) by the headless
// runner and the windowed program, and by the Python module and sweeps.
//
// The library exports one C function with this exact name and signature:
//
//     extern "C" REDEZE_AUTOPILOT_EXPORT Cautopilot* redeze_create_autopilot();
//
// Called once, right after the library is loaded and before the simulator
// starts. It returns a new autopilot, or null when it cannot make one (the
// run then stops with an error). The object is never deleted and the
// library never unloaded: both live until the process ends, exactly like
// the built-in autopilot of the windowed program.
//
// Optionally, for tuning, it may also export
//
//     extern "C" REDEZE_AUTOPILOT_EXPORT Cautopilot* redeze_create_autopilot_with(const char* parameters);
//
// which receives the text given to --autopilot-parameters (sweeps pass their
// parameter values this way): "name=value" pairs separated by ',' or blanks,
// for example "gain=0.0021,cruise_mm_s=6800". The library parses it; null
// means the text was not acceptable. A library without this function cannot
// be given parameters.
//
// Optionally, so that a snapshot of a run (Csession::snapshot; Python's
// Env.snapshot) holds the autopilot's own memory too (a filter, a state
// machine), it may export the pair
//
//     extern "C" REDEZE_AUTOPILOT_EXPORT size_t redeze_save_autopilot(Cautopilot* autopilot,
//                                                                     unsigned char* buffer, size_t
//                                                                     capacity);
//     extern "C" REDEZE_AUTOPILOT_EXPORT int redeze_restore_autopilot(Cautopilot* autopilot,
//                                                                     const unsigned char* bytes, size_t
//                                                                     size);
//
// save returns how many bytes the autopilot's state takes and writes them to
// buffer when capacity is enough (it is first called with capacity 0);
// restore puts back bytes that save wrote and returns 0, or non-zero to
// refuse them (the restore then fails and the run is left as it was). The
// autopilot passed is one the library's factory made. Without the pair a
// snapshot holds no plug-in state: a restored run continues with the
// autopilot's memory as it is at the time of the restore.
//
// The library is compiled against sim/Cautopilot.h and sim/autopilot_input.h
// (and Irrlicht's irrTypes.h for the number types) with the same compiler
// family as the simulator: the interface is a C++ virtual call. It needs
// nothing else from the simulator and must not link redeze_core.
//
// The plug-in runs inside the simulator's process: an exception escaping the
// factory or compute ends the run with an error naming the plug-in and the
// exception's text, and so does an exit() or quick_exit() in any of its
// calls (the files written out, the process's exit code 1), but a plug-in
// that crashes (a bad pointer, an abort) takes the whole process down with
// it. With --isolate (isolate=True in Python) it runs in a process of its
// own instead (redeze-plugin-host), which nothing it does can take ours
// down with: the same calls, the same bytes, a round trip a frame.
//
// Its commands must be finite numbers: a NaN or an infinity ends the car's
// run in error (a race's car is parked where it stood, the others race on).
//
// The simulator switches the autopilot on as F3 does: one call with
// input.restart = 1 at time 0, then one ordinary call per frame.

#if defined(_WIN32)
#define REDEZE_AUTOPILOT_EXPORT __declspec(dllexport)
#else
#define REDEZE_AUTOPILOT_EXPORT __attribute__((visibility("default")))
#endif

// The symbols the loader looks up.
#define REDEZE_AUTOPILOT_FACTORY_NAME "redeze_create_autopilot"
#define REDEZE_AUTOPILOT_PARAMETERS_FACTORY_NAME "redeze_create_autopilot_with"
#define REDEZE_AUTOPILOT_SAVE_NAME "redeze_save_autopilot"
#define REDEZE_AUTOPILOT_RESTORE_NAME "redeze_restore_autopilot"

extern "C" typedef Cautopilot* (*redeze_autopilot_factory)();
extern "C" typedef Cautopilot* (*redeze_autopilot_parameters_factory)(const char* parameters);
extern "C" typedef size_t (*redeze_autopilot_save)(Cautopilot* autopilot, unsigned char* buffer,
                                                   size_t capacity);
extern "C" typedef int (*redeze_autopilot_restore)(Cautopilot* autopilot, const unsigned char* bytes,
                                                   size_t size);

#endif
