#ifndef REDEZE_PYTHON_REDEZE_BIND_VARY_H
#define REDEZE_PYTHON_REDEZE_BIND_VARY_H

#include <pybind11/pybind11.h>

class Csession;

// redeze._redeze's car variations (sim/car_variation.h, options/vary_file.h):
// VaryRequest, what a vary= option asks for, made by vary_request(kind,
// value) from a preset's name, a vary file's text or a vary file's path
// (ValueError with the reader's one line otherwise); the presets and the
// parameters' table; and the drawn values as the infos show them.
void bind_vary(pybind11::module_& m);

// The session's drawn variation as redeze.Env's info["vary"]: {"preset",
// ["file",] then each parameter's value}; None without a variation. (After
// a restore the car is the snapshot's; the preset is the session's request,
// "" without one.)
pybind11::object variation_of(const Csession& session);

#endif
