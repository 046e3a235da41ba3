#ifndef REDEZE_PYTHON_REDEZE_BIND_ACTIONS_H
#define REDEZE_PYTHON_REDEZE_BIND_ACTIONS_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <irrTypes.h>

// Python's actions as the cars' commands: a (steering, throttle) pair per
// car, numbers only (a NaN is a ValueError naming it), clipped to [-1, 1]
// as Cenv_car::command does.

// A car's commands, clipped, for Cenv_car::step and Csession::step.
struct car_commands
{
    irr::f32 steering;
    irr::f32 throttle;
};

// The cars' actions as doubles, rows of (steering, throttle), not clipped:
// Cenv_fleet::step clips them.
using action_rows = pybind11::array_t<double, pybind11::array::c_style | pybind11::array::forcecast>;

// redeze.Env's action: a pair of numbers in a tuple or a list, or anything
// numpy reads as an array of shape (2,); else a ValueError naming the fault.
car_commands env_action(pybind11::handle action);

// redeze.VectorEnv's actions: an array of shape (cars, 2); else a ValueError
// naming the fault (and the car of a NaN).
action_rows vector_env_actions(pybind11::handle actions, pybind11::ssize_t cars);

// redeze.Session's step(steering, throttle): a ValueError for a NaN.
car_commands session_action(double steering, double throttle);

#endif
