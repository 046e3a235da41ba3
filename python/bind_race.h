#ifndef REDEZE_PYTHON_BIND_RACE_H
#define REDEZE_PYTHON_BIND_RACE_H

#include <pybind11/pybind11.h>

// redeze._redeze.Race, the race of redeze.RaceEnv (python/Crace_env.h).
void bind_race(pybind11::module_& m);

#endif
