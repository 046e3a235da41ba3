#ifndef REDEZE_PYTHON_REDEZE_BIND_TRACKS_H
#define REDEZE_PYTHON_REDEZE_BIND_TRACKS_H

#include <pybind11/pybind11.h>

#include <string>

#include <irrTypes.h>

class Cepisode_tracks;
class Cenv_car;

// The tracks beyond the build's own: the user's tracks folder and the
// lookup across folders (options/track_lookup.h), and the generated tracks
// of redeze.Env and VectorEnv (env/Cepisode_tracks.h).
void bind_tracks(pybind11::module_& m);

// Env's car: its generated tracks from now on, at the difficulty named
// ("easy", "medium", "hard"), with the template's shared members, its
// stream from seed; the car moved to the first at once. ValueError for a
// bad difficulty, RuntimeError when the car cannot move.
void use_random_tracks(Cenv_car& car, const std::string& difficulty, const std::string& template_archive,
                       irr::u32 seed);
// The car's generated tracks; RuntimeError when it has none.
Cepisode_tracks& tracks_of(const Cenv_car& car);

#endif
