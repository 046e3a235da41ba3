#ifndef REDEZE_PYTHON_REDEZE_BIND_ENV_H
#define REDEZE_PYTHON_REDEZE_BIND_ENV_H

#include <pybind11/pybind11.h>

// redeze._redeze.Env, the car of redeze.Env (python/_redeze/Cenv.h).
void bind_env(pybind11::module_& m);

#endif
