#ifndef REDEZE_PYTHON_BIND_TRACKS_H
#define REDEZE_PYTHON_BIND_TRACKS_H

#include <pybind11/pybind11.h>

// The tracks beyond the build's own: the user's tracks folder and the
// lookup across folders (session/track_lookup.h).
void bind_tracks(pybind11::module_& m);

#endif
