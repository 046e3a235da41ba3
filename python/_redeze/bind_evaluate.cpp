#include "python/_redeze/bind_evaluate.h"

#include <utility>
#include <vector>

#include "env/session_run.h"
#include "plugin/plugin_autopilot.h"
#include "python/_redeze/bind_common.h"
#include "session/Csession.h"

namespace py = pybind11;

namespace
{
// Where a contact episode began: simulated time (ms) and the body origin
// (world X and Z, mm) of its first touching frame.
struct contact_place
{
    irr::u32 time_ms;
    double x, z;
};
}  // namespace

void bind_evaluate(py::module_& m)
{
    m.def(
        "run_with_contacts",
        [](Csession& session, irr::u32 laps, double seconds, double lap_timeout_s, bool stop_on_contact)
        {
            const run_limits limits = run_limits_of(laps, seconds, lap_timeout_s, stop_on_contact);
            std::vector<contact_place> places;
            std::string end;
            {
                py::gil_scoped_release release;
                bool touching = session.state().contact;
                end = run_session(session, limits,
                                  [&](const frame_record& s)
                                  {
                                      if (s.contact && !touching)
                                          places.push_back({s.time_ms, s.x, s.z});
                                      touching = s.contact;
                                  });
            }
            py::list out;
            for (const contact_place& p : places)
                out.append(py::make_tuple(p.time_ms, p.x, p.z));
            return py::make_tuple(end, out);
        },
        py::arg("session"), py::arg("laps") = 0, py::arg("seconds") = 0.0, py::arg("lap_timeout_s") = 0.0,
        py::arg("stop_on_contact") = false,
        "Session.run(...), returning (end, [(time_ms, x_mm, z_mm) where each wall contact began]).");
    m.def(
        "find_plugin_factory",
        [](const std::string& path, bool with_parameters)
        {
            std::string error;
            find_plugin_factory(path, with_parameters, error);
            return error;
        },
        py::arg("path"), py::arg("with_parameters"),
        "Loads the plug-in library and finds the factory a run would call, without calling it "
        "(plugin/plugin_autopilot.h): \"\" when it is there, else the line saying why not.");
}
