#ifndef REDEZE_PYTHON_REDEZE_CENV_H
#define REDEZE_PYTHON_REDEZE_CENV_H

#include <pybind11/pybind11.h>

#include <string>

#include "env/Cenv_car.h"
#include "python/_redeze/Cenv_info.h"

// redeze._redeze.Env, the car of redeze.Env as Python sees it: the car
// (env/Cenv_car.h) and the maker of its info dictionaries, which holds the
// keys fixed for the episode. Not for use without the GIL, but for car's
// own calls (the binding releases it around them).
class Cenv
{
public:
    Cenv(const env_options& options, irr::u32 seed, const std::string& telemetry, const std::string& trace)
        : car(options, seed, telemetry, trace)
    {
    }

    // Cenv_car's, for bind_snapshots.h.
    bool snapshot(session_snapshot& out) { return car.snapshot(out); }
    bool restore(const session_snapshot& s) { return car.restore(s); }
    const std::string& error() const { return car.error(); }

    // The info of the car's latest frame, with the episode's keys.
    pybind11::dict info() const { return infos.of(car.session.state()); }

    Cenv_car car;
    Cenv_info infos;
};

#endif
