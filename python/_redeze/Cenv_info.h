#ifndef REDEZE_PYTHON_REDEZE_CENV_INFO_H
#define REDEZE_PYTHON_REDEZE_CENV_INFO_H

#include <pybind11/pybind11.h>

#include "judge/frame_record.h"

// redeze.Env's info dictionaries, one per reset and step: the step's keys
// (time_ms, x_mm, ... contacts, read from the frame record) and the keys
// fixed for an episode (a track's seed, a car's variation, set by the
// environment's options at reset).
//
// Every dictionary is a copy of one template holding all the keys, whose
// step values are then overwritten in place: a copy of a dictionary is a
// copy of its key table, where building one key by key grows it twice, so
// the keys fixed per episode cost a step nothing beyond the copy. Not for
// use without the GIL.
class Cenv_info
{
public:
    Cenv_info();

    // The keys fixed per episode, with their values (shared, not copied: give
    // immutable values). Each key a str that is not a step key; else a
    // ValueError naming it, and the keys are left as they were.
    void set_episode_keys(const pybind11::dict& keys);
    pybind11::dict episode_keys() const;

    // A new dictionary with the frame's values and the episode's keys.
    pybind11::dict of(const frame_record& s) const;

private:
    pybind11::dict base;
    pybind11::dict episode;
};

#endif
