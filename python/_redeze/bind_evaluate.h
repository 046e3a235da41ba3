#ifndef REDEZE_PYTHON_REDEZE_BIND_EVALUATE_H
#define REDEZE_PYTHON_REDEZE_BIND_EVALUATE_H

#include <pybind11/pybind11.h>

// redeze._redeze.run_with_contacts: Session.run that also says where each
// wall contact began, for the evaluations' track maps (redeze/evaluate.py).
void bind_evaluate(pybind11::module_& m);

#endif
