#ifndef REDEZE_PYTHON_REDEZE_BIND_COMMON_H
#define REDEZE_PYTHON_REDEZE_BIND_COMMON_H

#include <pybind11/pybind11.h>

#include <string>

#include <irrTypes.h>

#include "env/env_options.h"
#include "judge/run_rule.h"
#include "session/session_options.h"

// What the bindings of redeze._redeze share: the sessions' options, the
// environments' options, and how a call into the engine is made from Python.

// redeze.EnvOptions (python/redeze/env_options.py), whose checks have made
// every value what the C++ takes, as env_options: one line per option. Its
// attributes are read by name (a TypeError names one that is missing or of
// another type).
env_options env_options_of(const pybind11::handle& options);

// A session without console output, on archive, frame_ms apart; empty
// telemetry and trace write none.
session_options options_of(const std::string& archive, irr::u32 frame_ms, irr::u32 seed,
                           const std::string& telemetry, const std::string& trace);

// The limits of Session.run and its kin from their Python arguments (seconds
// and lap_timeout_s in simulated seconds, 0 for none, at most
// max_run_seconds); ValueError for one outside that, and when none is on,
// since such a run would never stop.
run_limits run_limits_of(irr::u32 laps, double seconds, double lap_timeout_s, bool stop_on_contact);

// A failure of the engine (its error() text) as Python's RuntimeError.
[[noreturn]] void fail(const std::string& error);

// Runs work, a call into the engine that returns false on failure, with the
// GIL released (each session keeps its own time, so other Python threads go
// on meanwhile, stepping their own sessions too); a failure raises
// RuntimeError with object.error().
template <typename Object, typename Work>
void call_released(const Object& object, Work work)
{
    bool done;
    {
        pybind11::gil_scoped_release release;
        done = work();
    }
    if (!done)
        fail(object.error());
}

#endif
