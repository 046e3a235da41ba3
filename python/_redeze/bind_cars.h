#ifndef REDEZE_PYTHON_REDEZE_BIND_CARS_H
#define REDEZE_PYTHON_REDEZE_BIND_CARS_H

#include <pybind11/pybind11.h>

// redeze._redeze.Car, the car of redeze.Env (env/Cgym_car.h), and
// redeze._redeze.Fleet, the cars of redeze.VectorEnv (env/Cgym_fleet.h).
void bind_cars(pybind11::module_& m);

#endif
