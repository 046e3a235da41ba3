#ifndef REDEZE_PYTHON_REDEZE_BIND_SESSION_H
#define REDEZE_PYTHON_REDEZE_BIND_SESSION_H

#include <pybind11/pybind11.h>

// The session layer's functions: the track lookup of options/track_lookup.h
// (track_names, track_archive) and _step_in_turn, the C++ loop of
// VectorEnv's step for the benchmarks.
void bind_session_functions(pybind11::module_& m);

// redeze._redeze.Session, the session itself (session/Csession.h), driven
// by the basic autopilot, a plug-in or its caller.
void bind_session(pybind11::module_& m);

#endif
