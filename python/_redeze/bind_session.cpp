#include "python/_redeze/bind_session.h"

#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <vector>

#include "env/session_run.h"
#include "options/track_lookup.h"
#include "python/_redeze/bind_actions.h"
#include "python/_redeze/bind_common.h"
#include "python/_redeze/bind_infos.h"
#include "python/_redeze/bind_snapshots.h"
#include "python/_redeze/bind_vary.h"
#include "session/Csession.h"

namespace py = pybind11;
using irr::u32;

namespace
{
session_driver driver_named(const std::string& name)
{
    if (name == "basic")
        return session_driver::basic;
    if (name == "plugin")
        return session_driver::plugin;
    if (name == "caller")
        return session_driver::caller;
    throw py::value_error("driver must be 'basic', 'plugin' or 'caller', not '" + name + "'");
}
}  // namespace

void bind_session_functions(py::module_& m)
{
    m.def("track_names", &track_names, py::arg("folder"),
          "Names of the tracks (NAME.pk3) in folder, sorted.");
    m.def(
        "track_archive",
        [](const std::string& folder, const std::string& name)
        {
            std::string error;
            const std::string archive = track_archive(folder, name, error);
            if (archive.empty())
                throw py::value_error(error);
            return archive;
        },
        py::arg("folder"), py::arg("name"),
        "The archive of the named track; ValueError listing the tracks when none.");

    // For bench/python_env_bench.py: the C++ loop that VectorEnv's step is,
    // without the environment: sessions stepped in turn, one frame each.
    m.def(
        "_step_in_turn",
        [](const std::vector<Csession*>& sessions, u32 frames)
        {
            py::gil_scoped_release release;
            for (u32 frame = 0; frame < frames; ++frame)
                for (Csession* session : sessions)
                    if (!session->step())
                        return false;
            return true;
        },
        py::arg("sessions"), py::arg("frames"));
    // For bench/python_env_bench.py: the session's own steps under Env.step, a
    // session driven by its caller stepped in C++ through rows of (steering,
    // throttle), already clipped.
    m.def(
        "_replay",
        [](Csession& session, const action_rows& actions)
        {
            if (actions.ndim() != 2 || actions.shape(1) != 2)
                throw py::value_error("actions must have shape (frames, 2)");
            const double* a = actions.data();
            const py::ssize_t frames = actions.shape(0);
            py::gil_scoped_release release;
            for (py::ssize_t k = 0; k < frames; ++k)
                if (!session.step(static_cast<irr::f32>(a[2 * k]), static_cast<irr::f32>(a[2 * k + 1])))
                    return false;
            return true;
        },
        py::arg("session"), py::arg("actions"));
}

void bind_session(py::module_& m)
{
    py::class_<Csession>(m, "Session", "A simulation session (session/Csession.h).")
        .def(py::init(
                 [](const std::string& archive, u32 frame_ms, u32 seed, const std::string& driver,
                    const std::string& plugin, const std::string& plugin_parameters,
                    const std::string& telemetry, const std::string& trace, bool isolate,
                    const std::string& plugin_host, double frame_timeout_s)
                 {
                     session_options options = options_of(archive, frame_ms, seed, telemetry, trace);
                     options.driver = driver_named(driver);
                     options.plugin = plugin;
                     options.plugin_parameters = plugin_parameters;
                     options.isolate = isolate;
                     options.plugin_host = plugin_host;
                     options.frame_timeout_s = frame_timeout_s;
                     auto session = std::make_unique<Csession>(options);
                     call_released(*session, [&] { return session->start(); });
                     return session;
                 }),
             py::arg("archive"), py::arg("frame_ms") = 16, py::arg("seed") = 1, py::arg("driver") = "basic",
             py::arg("plugin") = "", py::arg("plugin_parameters") = "", py::arg("telemetry") = "",
             py::arg("trace") = "", py::arg("isolate") = false, py::arg("plugin_host") = "",
             py::arg("frame_timeout_s") = 10.0)
        .def(
            "step",
            [](Csession& h, double steering, double throttle)
            {
                const car_commands c = session_action(steering, throttle);
                call_released(h, [&] { return h.step(c.steering, c.throttle); });
            },
            py::arg("steering") = 0.0, py::arg("throttle") = 0.0)
        .def(
            "run",
            [](Csession& h, u32 laps, double seconds, double lap_timeout_s, bool stop_on_contact)
            {
                const run_limits limits = run_limits_of(laps, seconds, lap_timeout_s, stop_on_contact);
                py::gil_scoped_release release;
                return run_session(h, limits);
            },
            py::arg("laps") = 0, py::arg("seconds") = 0.0, py::arg("lap_timeout_s") = 0.0,
            py::arg("stop_on_contact") = false)
        .def(
            "reset",
            [](Csession& h, py::object seed)
            {
                u32 s = h.options().seed;
                if (!seed.is_none())
                {
                    const bool whole = py::isinstance<py::int_>(seed) && !py::isinstance<py::bool_>(seed);
                    if (!whole || seed < py::int_(0) || py::int_(0xffffffffLL) < seed)
                        throw py::value_error("seed must be a whole number from 0 to 4294967295, not " +
                                              std::string(py::repr(seed)));
                    const long long value = seed.cast<long long>();
                    s = static_cast<u32>(value);
                }
                call_released(h, [&] { return h.reset(s); });
            },
            py::arg("seed") = py::none())
        .def("finish", [](Csession& h) { call_released(h, [&] { return h.finish(); }); })
        .def("snapshot", &snapshot_bytes<Csession>,
             "Everything the next step depends on, as bytes (pickle them, keep them): "
             "restore(snapshot) continues from there bit for bit.")
        .def("restore", &restore_snapshot<Csession>, py::arg("snapshot"),
             "Continues from a snapshot of a session on the same track at the same frame period; "
             "ValueError (and the session left as it was) for any other bytes.")
        .def("set_variation", &Csession::set_variation, py::arg("vary"),
             "The car's variation from the next reset on (None: the model car).")
        .def_property_readonly("variation", &variation_of,
                               "The car drawn for this episode, as redeze.Env's info[\"vary\"] ({\"preset\", "
                               "parameter: value}, each name with its unit); None for the model car.")
        .def_property_readonly(
            "state", [](const Csession& h) { return state_of(h); },
            "The latest frame as a dict: frames, time_ms, the pose (x_mm, z_mm: body origin, world frame; "
            "heading_deg, direction_deg), speed_mm_s, acceleration_mm_s2, yaw_rate_rad_s, the lidars "
            "(left_mm, right_mm, front_mm, top_mm; 0 = no echo), the commands, laps, last and best lap (s), "
            "contacts and progress along the centre line (mm).")
        .def_property_readonly(
            "laps", [](const Csession& h) { return laps_of(h); },
            "The completed laps since the start or the latest reset, oldest first, as judged: "
            "[{time_s, valid, contacts, progress_mm}].")
        .def_property_readonly(
            "error", [](const Csession& h) { return h.error(); },
            "Why a call failed (a plug-in threw, a file could not be written); \"\" until one does, and "
            "again after reset().")
        .def_property_readonly(
            "has_centre_line", [](const Csession& h) { return h.has_centre_line(); },
            "Whether the track has a centre line: laps are judged on progress along it, else on contacts "
            "alone.")
        .def_property_readonly(
            "centre_line_length_mm", [](const Csession& h) { return h.centre_line_length(); },
            "The length of the track's centre line, mm; 0 without one.");
}
