#ifndef REDEZE_PYTHON_REDEZE_BIND_FILES_H
#define REDEZE_PYTHON_REDEZE_BIND_FILES_H

#include <pybind11/pybind11.h>

// The rule for a run's files (files/run_files.h) and the writer of files
// whole, both or neither (files/Coutput_set.h), for the package and the
// scripts (python/redeze/files.py): the same rule as the programs'.
void bind_files(pybind11::module_& m);

#endif
