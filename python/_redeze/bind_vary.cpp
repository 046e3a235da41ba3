#include "python/_redeze/bind_vary.h"

#include <pybind11/stl.h>

#include <string>

#include "options/vary_file.h"
#include "session/Csession.h"
#include "sim/car_variation.h"

namespace py = pybind11;

namespace
{
vary_request request_of(const std::string& kind, const std::string& value)
{
    vary_request request;
    std::string error;
    if (kind == "preset")
    {
        if (!preset_ranges(value, request.ranges))
        {
            std::string names;
            for (const std::string& name : preset_names())
                names += (names.empty() ? "'" : ", '") + name + "'";
            throw py::value_error("vary: no preset '" + value + "' (the presets are " + names + ")");
        }
        request.preset = value;
        return request;
    }
    const bool read =
        kind == "file" ? read_vary_file(value, request, error) : read_vary_text(value, request, error);
    if (!read)
        throw py::value_error("vary: " + error);
    return request;
}

py::dict ranges_of(const vary_request& request)
{
    py::dict d;
    for (int i = 0; i < vary_parameter_count; ++i)
    {
        const variation_range& r = request.ranges.range[i];
        d[parameter_info(static_cast<vary_parameter>(i)).name] = py::make_tuple(r.low, r.high);
    }
    return d;
}

py::list parameters()
{
    py::list out;
    for (int i = 0; i < vary_parameter_count; ++i)
    {
        const vary_parameter_info& info = parameter_info(static_cast<vary_parameter>(i));
        py::dict d;
        d["name"] = info.name;
        d["unit"] = info.unit;
        d["model"] = info.model;
        d["lowest"] = info.lowest;
        d["highest"] = info.highest;
        d["whole"] = info.whole;
        out.append(d);
    }
    return out;
}
}  // namespace

py::object variation_of(const Csession& session)
{
    const std::optional<vary_request>& request = session.options().vary;
    const std::optional<car_variation>& drawn = session.variation();
    if (!drawn)
        return py::none();
    py::dict d;
    // A car restored from a snapshot into a session without a request of
    // its own has no preset to tell.
    d["preset"] = request ? request->preset : "";
    if (request && !request->file.empty())
        d["file"] = request->file;
    for (int i = 0; i < vary_parameter_count; ++i)
    {
        const vary_parameter p = static_cast<vary_parameter>(i);
        const double value = vary_value_decimal(*drawn, p);
        if (parameter_info(p).whole)
            d[parameter_info(p).name] = static_cast<long long>(value);
        else
            d[parameter_info(p).name] = value;
    }
    return std::move(d);
}

void bind_vary(py::module_& m)
{
    py::class_<vary_request>(m, "VaryRequest", "The ranges a car is drawn from (options/vary_file.h).")
        .def_readonly("preset", &vary_request::preset)
        .def_readonly("file", &vary_request::file)
        .def_property_readonly("ranges", &ranges_of, "{parameter: (low, high)}")
        .def("__repr__",
             [](const vary_request& r) {
                 return "<redeze VaryRequest preset=" + r.preset + (r.file.empty() ? "" : " file=" + r.file) +
                        ">";
             });
    m.def("vary_request", &request_of, py::arg("kind"), py::arg("value"),
          "A VaryRequest from kind 'preset' (a name), 'text' (a vary file's JSON) or 'file' (its path).");
    m.def("vary_presets", &preset_names, "The presets' names.");
    m.def("vary_parameters", &parameters, "Each parameter: name, unit, model, lowest, highest, whole.");
}
