#ifndef REDEZE_PYTHON_REDEZE_BIND_VECTOR_ENV_H
#define REDEZE_PYTHON_REDEZE_BIND_VECTOR_ENV_H

#include <pybind11/pybind11.h>

// redeze._redeze.VectorEnv, the cars of redeze.VectorEnv
// (python/_redeze/Cvector_env.h).
void bind_vector_env(pybind11::module_& m);

#endif
