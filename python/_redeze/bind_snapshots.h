#ifndef REDEZE_PYTHON_REDEZE_BIND_SNAPSHOTS_H
#define REDEZE_PYTHON_REDEZE_BIND_SNAPSHOTS_H

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

#include "python/_redeze/bind_common.h"
#include "session/session_snapshot.h"

// Snapshots for Python: the bytes of session_snapshot::to_bytes, an
// ordinary bytes object that pickles, copies and stores as any. Object is a
// Cenv_car or a Csession (snapshot, restore, error).

template <class Object>
pybind11::bytes snapshot_bytes(Object& object)
{
    session_snapshot taken;
    call_released(object, [&] { return object.snapshot(taken); });
    return pybind11::bytes(taken.to_bytes());
}

// Bytes that are not a snapshot of this track at this frame period, or are
// damaged, are a ValueError, and the object is left as it was; a plug-in
// that refused its state too.
template <class Object>
void restore_snapshot(Object& object, const pybind11::handle& value)
{
    if (!pybind11::isinstance<pybind11::bytes>(value))
        throw pybind11::type_error("restore takes the bytes snapshot() returned, not " +
                                   std::string(pybind11::str(value.get_type().attr("__name__"))));
    std::string error;
    const std::optional<session_snapshot> s = session_snapshot::from_bytes(
        std::string(pybind11::reinterpret_borrow<pybind11::bytes>(value)), error);
    if (!s)
        throw pybind11::value_error(error);
    bool restored;
    {
        pybind11::gil_scoped_release release;
        restored = object.restore(*s);
    }
    if (!restored)
        throw pybind11::value_error(object.error());
}

#endif
