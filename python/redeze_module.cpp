// redeze._redeze: the simulation session for Python. The public classes
// (redeze.Env, redeze.VectorEnv, redeze.Session) are in the package
// python/redeze/; this module gives them the cars, stepped in C++.
//
// The GIL is released while the engine works: sessions take turns on the
// engine's one clock under their own lock (session/Csession.h), so other
// Python threads go on meanwhile.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "python/Cgym_car.h"
#include "python/Cgym_fleet.h"
#include "python/session_run.h"
#include "session/Csession.h"
#include "session/track_lookup.h"

namespace py = pybind11;
using irr::u32;

namespace
{
using double_array = py::array_t<double, py::array::c_style | py::array::forcecast>;

session_options options_of(const std::string& archive, u32 frame_ms, u32 seed, const std::string& telemetry,
                           const std::string& trace)
{
    session_options options;
    options.archive = archive;
    options.frame_ms = frame_ms;
    options.seed = seed;
    options.telemetry = telemetry;
    options.trace = trace;
    options.console = false;
    return options;
}

gym_rules rules_of(double lap_timeout_s, bool end_on_contact, double contact_penalty)
{
    gym_rules rules;
    rules.lap_timeout_s = lap_timeout_s;
    rules.end_on_contact = end_on_contact;
    rules.contact_penalty = contact_penalty;
    return rules;
}

std::string shape_text(const py::array& a)
{
    std::string text = "(";
    for (py::ssize_t i = 0; i < a.ndim(); ++i)
        text += std::to_string(a.shape(i)) + (a.ndim() == 1 ? "," : i + 1 < a.ndim() ? ", " : "");
    return text + ")";
}

// The action as doubles of the expected shape, or a ValueError naming the fault.
double_array action_array(py::handle action, py::ssize_t rows, bool batched)
{
    const char* const what = batched ? "actions" : "action";
    const std::string wanted = batched
                                   ? "(" + std::to_string(rows) + ", 2): one (steering, throttle) row per car"
                                   : "(2,): (steering, throttle)";
    double_array a = double_array::ensure(action);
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
    const double_array converted = action_array(action, 1, false);
    values[0] = converted.data()[0];
    values[1] = converted.data()[1];
}

// A lap time as a Python float: lap times are whole milliseconds kept as
// f32 seconds, which widened would read 4.496000289916992; this gives the
// double nearest the milliseconds, 4.496, as the runner's results file.
double lap_seconds(irr::f32 seconds)
{
    return std::round(static_cast<double>(seconds) * 1000.0) / 1000.0;
}

// Dictionary keys made once: building the info of every step is the
// environment's main cost on the Python side. Each key has the name of the
// mask that Gymnasium's vector environments pair with it ("_" + name).
struct info_key
{
    explicit info_key(const char* text) : name(text), mask(std::string("_") + text) {}
    py::str name;
    py::str mask;
};

struct info_keys
{
    info_key time_ms{"time_ms"}, x_mm{"x_mm"}, z_mm{"z_mm"}, heading_deg{"heading_deg"},
        speed_mm_s{"speed_mm_s"}, progress_mm{"progress_mm"}, lateral_mm{"lateral_mm"},
        distance_mm{"distance_mm"}, lap_progress_mm{"lap_progress_mm"}, lap_elapsed_ms{"lap_elapsed_ms"},
        laps{"laps"}, last_lap_s{"last_lap_s"}, last_lap_valid{"last_lap_valid"}, best_lap_s{"best_lap_s"},
        contact{"contact"}, contacts{"contacts"};
};

const info_keys& keys()
{
    // Never destroyed: Python objects must not outlive the interpreter's end.
    static const info_keys* const k = new info_keys();
    return *k;
}

py::dict info_of(const Cgym_car& car)
{
    const session_state& s = car.session().state();
    const info_keys& k = keys();
    py::dict d;
    d[k.time_ms.name] = s.time_ms;
    d[k.x_mm.name] = s.x;
    d[k.z_mm.name] = s.z;
    d[k.heading_deg.name] = s.heading_degrees;
    d[k.speed_mm_s.name] = s.speed;
    d[k.progress_mm.name] = s.progress_mm;
    d[k.lateral_mm.name] = s.lateral_mm;
    d[k.distance_mm.name] = s.distance_mm;
    d[k.lap_progress_mm.name] = s.lap_progress_mm;
    d[k.lap_elapsed_ms.name] = s.lap_elapsed_ms;
    d[k.laps.name] = s.laps;
    d[k.last_lap_s.name] = lap_seconds(s.last_lap_s);
    d[k.last_lap_valid.name] = s.last_lap_valid;
    d[k.best_lap_s.name] = lap_seconds(s.best_lap_s);
    d[k.contact.name] = s.contact;
    d[k.contacts.name] = s.contacts;
    return d;
}

// The same keys, one array per key with a value for every car, each with
// its mask: one read-only array, all true (every car reports every key).
py::dict infos_of(const Cgym_fleet& fleet)
{
    const py::ssize_t n = static_cast<py::ssize_t>(fleet.size());
    const info_keys& k = keys();
    py::dict d;
    py::array_t<bool> mask(n);
    std::fill(mask.mutable_data(), mask.mutable_data() + n, true);
    mask.attr("setflags")(py::arg("write") = false);
    const auto column = [&](const info_key& key, auto dummy, auto value)
    {
        py::array_t<decltype(dummy)> a(n);
        auto* out = a.mutable_data();
        for (py::ssize_t i = 0; i < n; ++i)
            out[i] = value(fleet.car(static_cast<std::size_t>(i)).session().state());
        d[key.name] = a;
        d[key.mask] = mask;
    };
    using state = const session_state&;
    column(k.time_ms, u32(), [](state s) { return s.time_ms; });
    column(k.x_mm, float(), [](state s) { return s.x; });
    column(k.z_mm, float(), [](state s) { return s.z; });
    column(k.heading_deg, float(), [](state s) { return s.heading_degrees; });
    column(k.speed_mm_s, float(), [](state s) { return s.speed; });
    column(k.progress_mm, double(), [](state s) { return s.progress_mm; });
    column(k.lateral_mm, double(), [](state s) { return s.lateral_mm; });
    column(k.distance_mm, double(), [](state s) { return s.distance_mm; });
    column(k.lap_progress_mm, double(), [](state s) { return s.lap_progress_mm; });
    column(k.lap_elapsed_ms, u32(), [](state s) { return s.lap_elapsed_ms; });
    column(k.laps, u32(), [](state s) { return s.laps; });
    column(k.last_lap_s, float(), [](state s) { return s.last_lap_s; });
    column(k.last_lap_valid, bool(), [](state s) { return s.last_lap_valid; });
    column(k.best_lap_s, float(), [](state s) { return s.best_lap_s; });
    column(k.contact, bool(), [](state s) { return s.contact; });
    column(k.contacts, u32(), [](state s) { return s.contacts; });
    return d;
}

py::array_t<float> observation_of(const Cgym_car& car)
{
    py::array_t<float> obs(5);
    car.observation(obs.mutable_data());
    return obs;
}

py::dict state_of(const Csession& session)
{
    const session_state& s = session.state();
    py::dict d;
    d["frames"] = s.frames;
    d["time_ms"] = s.time_ms;
    d["x_mm"] = s.x;
    d["z_mm"] = s.z;
    d["heading_deg"] = s.heading_degrees;
    d["speed_mm_s"] = s.speed;
    d["acceleration_mm_s2"] = s.acceleration;
    d["yaw_rate_rad_s"] = s.yaw_rate;
    d["left_mm"] = s.left;
    d["right_mm"] = s.right;
    d["front_mm"] = s.front;
    d["top_mm"] = s.top;
    d["steering_command"] = s.steering_command;
    d["throttle_command"] = s.throttle_command;
    d["laps"] = s.laps;
    d["last_lap_s"] = lap_seconds(s.last_lap_s);
    d["best_lap_s"] = lap_seconds(s.best_lap_s);
    d["timing"] = s.timing;
    d["in_gate"] = s.in_gate;
    d["lap_elapsed_ms"] = s.lap_elapsed_ms;
    d["contact"] = s.contact;
    d["contacts"] = s.contacts;
    d["last_lap_valid"] = s.last_lap_valid;
    d["progress_mm"] = s.progress_mm;
    d["lateral_mm"] = s.lateral_mm;
    d["distance_mm"] = s.distance_mm;
    d["lap_progress_mm"] = s.lap_progress_mm;
    return d;
}

py::list laps_of(const Csession& session)
{
    py::list laps;
    for (const session_lap& lap : session.laps())
    {
        py::dict d;
        d["time_s"] = lap_seconds(lap.time_s);
        d["valid"] = lap.valid;
        d["contacts"] = lap.contacts;
        d["progress_mm"] = lap.progress_mm;
        laps.append(d);
    }
    return laps;
}

[[noreturn]] void fail(const std::string& error)
{
    throw std::runtime_error(error);
}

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

PYBIND11_MODULE(_redeze, m)
{
    m.doc() = "REDeze simulation sessions in C++ (use the redeze package's Env, VectorEnv and Session)";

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

    py::class_<Cgym_car>(m, "Car", "One car of redeze.Env.")
        .def(py::init(
                 [](const std::string& archive, u32 frame_ms, u32 seed, double lap_timeout_s,
                    bool end_on_contact, double contact_penalty, const std::string& telemetry,
                    const std::string& trace)
                 {
                     auto car =
                         std::make_unique<Cgym_car>(options_of(archive, frame_ms, seed, telemetry, trace),
                                                    rules_of(lap_timeout_s, end_on_contact, contact_penalty));
                     bool started;
                     {
                         py::gil_scoped_release release;
                         started = car->start();
                     }
                     if (!started)
                         fail(car->error());
                     return car;
                 }),
             py::arg("archive"), py::arg("frame_ms"), py::arg("seed"), py::arg("lap_timeout_s"),
             py::arg("end_on_contact"), py::arg("contact_penalty"), py::arg("telemetry") = "",
             py::arg("trace") = "")
        .def(
            "reset",
            [](Cgym_car& car, u32 seed)
            {
                bool done;
                {
                    py::gil_scoped_release release;
                    done = car.reset(seed);
                }
                if (!done)
                    fail(car.error());
                return py::make_tuple(observation_of(car), info_of(car));
            },
            py::arg("seed"))
        .def(
            "step",
            [](Cgym_car& car, py::handle action)
            {
                double values[2];
                single_action(action, values);
                const irr::f32 steering = Cgym_car::command(values[0]);
                const irr::f32 throttle = Cgym_car::command(values[1]);
                bool done;
                {
                    py::gil_scoped_release release;
                    done = car.step(steering, throttle);
                }
                if (!done)
                    fail(car.error());
                return py::make_tuple(observation_of(car), car.reward(), car.terminated(), car.truncated(),
                                      info_of(car));
            },
            py::arg("action"))
        .def("finish",
             [](Cgym_car& car)
             {
                 bool done;
                 {
                     py::gil_scoped_release release;
                     done = car.finish();
                 }
                 if (!done)
                     fail(car.error());
             })
        .def("observation", &observation_of)
        .def("info", &info_of)
        .def_property_readonly("seed", [](const Cgym_car& car) { return car.session().options().seed; })
        .def_property_readonly("ended", &Cgym_car::ended)
        .def_property_readonly("has_centre_line",
                               [](const Cgym_car& car) { return car.session().has_centre_line(); })
        .def_property_readonly("centre_line_length_mm",
                               [](const Cgym_car& car) { return car.session().centre_line_length(); })
        .def_property_readonly("laps", [](const Cgym_car& car) { return laps_of(car.session()); });

    py::class_<Cgym_fleet>(m, "Fleet", "The cars of redeze.VectorEnv.")
        .def(py::init(
                 [](const std::string& archive, u32 frame_ms, const std::vector<u32>& seeds,
                    double lap_timeout_s, bool end_on_contact, double contact_penalty)
                 {
                     std::vector<session_options> options;
                     for (u32 seed : seeds)
                         options.push_back(options_of(archive, frame_ms, seed, "", ""));
                     auto fleet = std::make_unique<Cgym_fleet>(
                         options, rules_of(lap_timeout_s, end_on_contact, contact_penalty));
                     bool started;
                     {
                         py::gil_scoped_release release;
                         started = fleet->start();
                     }
                     if (!started)
                         fail(fleet->error());
                     return fleet;
                 }),
             py::arg("archive"), py::arg("frame_ms"), py::arg("seeds"), py::arg("lap_timeout_s"),
             py::arg("end_on_contact"), py::arg("contact_penalty"))
        .def(
            "reset",
            [](Cgym_fleet& fleet, const std::vector<u32>& seeds)
            {
                if (seeds.size() != fleet.size())
                    throw py::value_error("reset needs one seed per car (" + std::to_string(fleet.size()) +
                                          "), not " + std::to_string(seeds.size()));
                bool done;
                {
                    py::gil_scoped_release release;
                    done = fleet.reset(seeds);
                }
                if (!done)
                    fail(fleet.error());
                const py::ssize_t n = static_cast<py::ssize_t>(fleet.size());
                py::array_t<float> obs({n, py::ssize_t(5)});
                for (std::size_t i = 0; i < fleet.size(); ++i)
                    fleet.car(i).observation(obs.mutable_data() + 5 * i);
                return py::make_tuple(obs, infos_of(fleet));
            },
            py::arg("seeds"))
        .def(
            "step",
            [](Cgym_fleet& fleet, py::handle actions)
            {
                const py::ssize_t n = static_cast<py::ssize_t>(fleet.size());
                const double_array a = action_array(actions, n, true);
                py::array_t<float> obs({n, py::ssize_t(5)});
                py::array_t<double> rewards(n);
                py::array_t<bool> terminated(n);
                py::array_t<bool> truncated(n);
                float* const o = obs.mutable_data();
                double* const r = rewards.mutable_data();
                bool* const te = terminated.mutable_data();
                bool* const tr = truncated.mutable_data();
                bool done;
                {
                    py::gil_scoped_release release;
                    done = fleet.step(a.data(), o, r, te, tr);
                }
                if (!done)
                    fail(fleet.error());
                return py::make_tuple(obs, rewards, terminated, truncated, infos_of(fleet));
            },
            py::arg("actions"))
        .def("infos", &infos_of)
        .def_property_readonly("seeds",
                               [](const Cgym_fleet& fleet)
                               {
                                   std::vector<u32> seeds;
                                   for (std::size_t i = 0; i < fleet.size(); ++i)
                                       seeds.push_back(fleet.car(i).session().options().seed);
                                   return seeds;
                               })
        .def_property_readonly("has_centre_line", [](const Cgym_fleet& fleet)
                               { return fleet.car(0).session().has_centre_line(); })
        .def("laps", [](const Cgym_fleet& fleet, std::size_t i) { return laps_of(fleet.car(i).session()); })
        .def("__len__", &Cgym_fleet::size);

    py::class_<Csession>(m, "Session", "A simulation session (session/Csession.h).")
        .def(py::init(
                 [](const std::string& archive, u32 frame_ms, u32 seed, const std::string& driver,
                    const std::string& plugin, const std::string& plugin_parameters,
                    const std::string& telemetry, const std::string& trace)
                 {
                     session_options options = options_of(archive, frame_ms, seed, telemetry, trace);
                     options.driver = driver_named(driver);
                     options.plugin = plugin;
                     options.plugin_parameters = plugin_parameters;
                     auto session = std::make_unique<Csession>(options);
                     bool started;
                     {
                         py::gil_scoped_release release;
                         started = session->start();
                     }
                     if (!started)
                         fail(session->error());
                     return session;
                 }),
             py::arg("archive"), py::arg("frame_ms") = 16, py::arg("seed") = 1, py::arg("driver") = "basic",
             py::arg("plugin") = "", py::arg("plugin_parameters") = "", py::arg("telemetry") = "",
             py::arg("trace") = "")
        .def(
            "step",
            [](Csession& h, double steering, double throttle)
            {
                if (std::isnan(steering) || std::isnan(throttle))
                    throw py::value_error("steering and throttle must be numbers, not NaN");
                bool done;
                {
                    py::gil_scoped_release release;
                    done = h.step(Cgym_car::command(steering), Cgym_car::command(throttle));
                }
                if (!done)
                    fail(h.error());
            },
            py::arg("steering") = 0.0, py::arg("throttle") = 0.0)
        .def(
            "run",
            [](Csession& h, u32 laps, double seconds, double lap_timeout_s, bool stop_on_contact)
            {
                if (laps == 0 && !(seconds > 0) && !(lap_timeout_s > 0))
                    throw py::value_error("run needs a limit: laps, seconds or lap_timeout_s");
                run_limits limits;
                limits.laps = laps;
                limits.time_limit_ms = seconds * 1000.0;
                limits.lap_timeout_s = lap_timeout_s;
                limits.stop_on_contact = stop_on_contact;
                py::gil_scoped_release release;
                return run_session(h, limits);
            },
            py::arg("laps") = 0, py::arg("seconds") = 0.0, py::arg("lap_timeout_s") = 0.0,
            py::arg("stop_on_contact") = false)
        .def(
            "reset",
            [](Csession& h, py::object seed)
            {
                bool done;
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
                {
                    py::gil_scoped_release release;
                    done = h.reset(s);
                }
                if (!done)
                    fail(h.error());
            },
            py::arg("seed") = py::none())
        .def("finish",
             [](Csession& h)
             {
                 bool done;
                 {
                     py::gil_scoped_release release;
                     done = h.finish();
                 }
                 if (!done)
                     fail(h.error());
             })
        .def_property_readonly("state", [](const Csession& h) { return state_of(h); })
        .def_property_readonly("laps", [](const Csession& h) { return laps_of(h); })
        .def_property_readonly("error", [](const Csession& h) { return h.error(); })
        .def_property_readonly("has_centre_line", [](const Csession& h) { return h.has_centre_line(); })
        .def_property_readonly("centre_line_length_mm",
                               [](const Csession& h) { return h.centre_line_length(); });
}
