#include "python/_redeze/bind_actions.h"

#include <cmath>
#include <string>

#include "env/Cenv_car.h"

namespace py = pybind11;

namespace
{
std::string shape_text(const py::array& a)
{
    std::string text = "(";
    for (py::ssize_t i = 0; i < a.ndim(); ++i)
        text += std::to_string(a.shape(i)) + (a.ndim() == 1 ? "," : i + 1 < a.ndim() ? ", " : "");
    return text + ")";
}

// The action as doubles of the expected shape, or a ValueError naming the fault.
action_rows action_array(py::handle action, py::ssize_t rows, bool batched)
{
    const char* const what = batched ? "actions" : "action";
    const std::string wanted = batched
                                   ? "(" + std::to_string(rows) + ", 2): one (steering, throttle) row per car"
                                   : "(2,): (steering, throttle)";
    action_rows a = action_rows::ensure(action);
    if (!a)
        throw py::value_error(std::string(what) + " must be numbers of shape " + wanted + ", not " +
                              std::string(py::str(py::type::handle_of(action).attr("__name__"))));
    const bool fits = batched ? (a.ndim() == 2 && a.shape(0) == rows && a.shape(1) == 2)
                              : (a.ndim() == 1 && a.shape(0) == 2);
    if (!fits)
        throw py::value_error(std::string(what) + " must have shape " + wanted + ", not " + shape_text(a));
    const double* v = a.data();
    for (py::ssize_t i = 0; i < 2 * rows; ++i)
        if (std::isnan(v[i]))
        {
            const char* const name = i % 2 == 0 ? "steering" : "throttle";
            throw py::value_error(std::string(what) + " holds NaN (" + name +
                                  (batched ? " of car " + std::to_string(i / 2) : std::string()) +
                                  "); give numbers, clipped to [-1, 1]");
        }
    return a;
}

// A number of a pair: Python's float and int, numpy's scalars (through
// their __float__); false, with no Python error left, for anything else.
bool plain_number(PyObject* item, double& value)
{
    if (PyFloat_Check(item))
    {
        value = PyFloat_AS_DOUBLE(item);
        return true;
    }
    // numpy.generic, the base of numpy's scalar types; kept for good.
    static PyTypeObject* const numpy_scalar = reinterpret_cast<PyTypeObject*>(
        py::object(py::module_::import("numpy").attr("generic")).release().ptr());
    if (!PyLong_Check(item) && !PyObject_TypeCheck(item, numpy_scalar))
        return false;
    value = PyFloat_AsDouble(item);
    if (value == -1.0 && PyErr_Occurred())
    {
        PyErr_Clear();
        return false;
    }
    return true;
}

// One car's action into values: a pair of numbers in a tuple or a list
// read directly, anything else through numpy's conversion (which also makes
// the errors).
void single_action(py::handle action, double* values)
{
    PyObject* const a = action.ptr();
    if ((PyTuple_Check(a) || PyList_Check(a)) && PySequence_Fast_GET_SIZE(a) == 2)
    {
        PyObject** items = PySequence_Fast_ITEMS(a);
        if (plain_number(items[0], values[0]) && plain_number(items[1], values[1]) &&
            !std::isnan(values[0]) && !std::isnan(values[1]))
            return;
    }
    const action_rows converted = action_array(action, 1, false);
    values[0] = converted.data()[0];
    values[1] = converted.data()[1];
}
}  // namespace

car_commands env_action(py::handle action)
{
    double values[2];
    single_action(action, values);
    return car_commands{Cenv_car::command(values[0]), Cenv_car::command(values[1])};
}

action_rows vector_env_actions(py::handle actions, py::ssize_t cars)
{
    return action_array(actions, cars, true);
}

car_commands session_action(double steering, double throttle)
{
    if (std::isnan(steering) || std::isnan(throttle))
        throw py::value_error("steering and throttle must be numbers, not NaN");
    return car_commands{Cenv_car::command(steering), Cenv_car::command(throttle)};
}
