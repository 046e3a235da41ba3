#ifndef REDEZE_PYTHON_REDEZE_BIND_RACE_ENV_H
#define REDEZE_PYTHON_REDEZE_BIND_RACE_ENV_H

#include <pybind11/pybind11.h>

// redeze._redeze.RaceEnv, the race of redeze.RaceEnv (env/Crace_env.h).
void bind_race_env(pybind11::module_& m);

#endif
