#ifndef REDEZE_PYTHON_REDEZE_BIND_RENDER_H
#define REDEZE_PYTHON_REDEZE_BIND_RENDER_H

#include <pybind11/pybind11.h>

// The environments' render modes and replays (python/redeze/render.py):
// keeping a car's frames, its replay file's bytes, the top view
// (rgb_array) and the live window (human).
void bind_render(pybind11::module_& m);

#endif
