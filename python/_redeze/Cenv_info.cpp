#include "python/_redeze/Cenv_info.h"

#include <string>

#include "python/_redeze/bind_infos.h"
#include "sim/heading.h"

namespace py = pybind11;

namespace
{
// The step's keys, in the order of the dictionaries.
enum step_key
{
    time_ms,
    x_mm,
    z_mm,
    heading_deg,
    direction_deg,
    speed_mm_s,
    progress_mm,
    lateral_mm,
    distance_mm,
    lap_progress_mm,
    lap_elapsed_ms,
    laps,
    last_lap_s,
    last_lap_valid,
    best_lap_s,
    contact,
    contacts,
    step_key_count
};

const char* const key_names[step_key_count] = {
    "time_ms",     "x_mm",           "z_mm",        "heading_deg",     "direction_deg",  "speed_mm_s",
    "progress_mm", "lateral_mm",     "distance_mm", "lap_progress_mm", "lap_elapsed_ms", "laps",
    "last_lap_s",  "last_lap_valid", "best_lap_s",  "contact",         "contacts"};

// The keys as Python strings, made once (their hashes cached with them) and
// never destroyed: Python objects must not outlive the interpreter's end.
PyObject* const* keys()
{
    static PyObject** const k = []
    {
        auto** made = new PyObject*[step_key_count];
        for (int i = 0; i < step_key_count; ++i)
            made[i] = PyUnicode_InternFromString(key_names[i]);
        return made;
    }();
    return k;
}

// Sets d[key] to value, a new reference, which the dictionary takes over.
void put(PyObject* d, step_key key, PyObject* value)
{
    if (!value || PyDict_SetItem(d, keys()[key], value) != 0)
    {
        Py_XDECREF(value);
        throw py::error_already_set();
    }
    Py_DECREF(value);
}

PyObject* whole(irr::u32 value)
{
    return PyLong_FromUnsignedLong(value);
}

PyObject* real(double value)
{
    return PyFloat_FromDouble(value);
}

PyObject* truth(bool value)
{
    return py::bool_(value).release().ptr();
}
}  // namespace

Cenv_info::Cenv_info()
{
    for (int i = 0; i < step_key_count; ++i)
        PyDict_SetItem(base.ptr(), keys()[i], Py_None);
}

void Cenv_info::set_episode_keys(const py::dict& new_keys)
{
    py::dict made;
    for (int i = 0; i < step_key_count; ++i)
        PyDict_SetItem(made.ptr(), keys()[i], Py_None);
    for (const auto& item : new_keys)
    {
        if (!py::isinstance<py::str>(item.first))
            throw py::value_error("an info key must be a str, not " + std::string(py::repr(item.first)));
        if (made.contains(item.first))
            throw py::value_error("info key '" + std::string(py::str(item.first)) +
                                  "' is a step's own key; give the episode's keys other names");
        made[item.first] = item.second;
    }
    base = made;
    episode = py::dict(new_keys);
}

py::dict Cenv_info::episode_keys() const
{
    return py::dict(episode);
}

py::dict Cenv_info::of(const frame_record& s) const
{
    auto d = py::reinterpret_steal<py::dict>(PyDict_Copy(base.ptr()));
    if (!d)
        throw py::error_already_set();
    PyObject* const p = d.ptr();
    put(p, time_ms, whole(s.time_ms));
    put(p, x_mm, real(s.x));
    put(p, z_mm, real(s.z));
    put(p, heading_deg, real(s.heading_degrees));
    put(p, direction_deg, real(direction_degrees(s.heading_degrees)));
    put(p, speed_mm_s, real(s.speed));
    put(p, progress_mm, real(s.progress_mm));
    put(p, lateral_mm, real(s.lateral_mm));
    put(p, distance_mm, real(s.distance_mm));
    put(p, lap_progress_mm, real(s.lap_progress_mm));
    put(p, lap_elapsed_ms, whole(s.lap_elapsed_ms));
    put(p, laps, whole(s.laps));
    put(p, last_lap_s, real(lap_seconds(s.last_lap_s)));
    put(p, last_lap_valid, truth(s.last_lap_valid));
    put(p, best_lap_s, real(lap_seconds(s.best_lap_s)));
    put(p, contact, truth(s.contact));
    put(p, contacts, whole(s.contacts));
    return d;
}
