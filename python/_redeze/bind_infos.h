#ifndef REDEZE_PYTHON_REDEZE_BIND_INFOS_H
#define REDEZE_PYTHON_REDEZE_BIND_INFOS_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <irrTypes.h>

class Cenv_car;
class Csession;

// What the cars and sessions report to Python: observations, the info
// dictionaries of redeze.Env and redeze.VectorEnv, a session's state and
// laps. Lap times are the runner's: whole milliseconds (4.496, not the
// widened f32 4.496000289916992).

// A lap time as a Python float: lap times are whole milliseconds kept as f32
// seconds; this gives the double nearest the milliseconds, as the runner's
// results file does.
double lap_seconds(irr::f32 seconds);

// The observation of Cenv_car::observation, shape (5,), float32.
pybind11::array_t<float> observation_of(const Cenv_car& car);

// (redeze.Env's info: python/_redeze/Cenv_info.h; redeze.VectorEnv's infos have
// the same keys, one array each: python/_redeze/Cvector_batch.h.)

// redeze.Session's state: every field of frame_record.
pybind11::dict state_of(const Csession& session);
// The judged laps: one dict each (time_s, valid, contacts, progress_mm).
pybind11::list laps_of(const Csession& session);

#endif
