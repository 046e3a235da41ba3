#ifndef REDEZE_PYTHON_REDEZE_BIND_RACE_H
#define REDEZE_PYTHON_REDEZE_BIND_RACE_H

#include <pybind11/pybind11.h>

// redeze._redeze.Race, the race of redeze.RaceEnv (env/Crace_env.h).
void bind_race(pybind11::module_& m);

#endif
