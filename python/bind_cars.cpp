#include "python/bind_cars.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <vector>

#include "python/Cgym_car.h"
#include "python/Cgym_fleet.h"
#include "python/bind_actions.h"
#include "python/bind_common.h"
#include "python/bind_infos.h"
#include "python/bind_snapshots.h"

namespace py = pybind11;
using irr::u32;

namespace
{
gym_rules rules_of(double lap_timeout_s, bool end_on_contact, double contact_penalty)
{
    gym_rules rules;
    rules.lap_timeout_s = lap_timeout_s;
    rules.end_on_contact = end_on_contact;
    rules.contact_penalty = contact_penalty;
    return rules;
}

void bind_car(py::module_& m)
{
    py::class_<Cgym_car>(m, "Car", "One car of redeze.Env.")
        .def(py::init(
                 [](const std::string& archive, u32 frame_ms, u32 seed, double lap_timeout_s,
                    bool end_on_contact, double contact_penalty, const std::string& telemetry,
                    const std::string& trace)
                 {
                     auto car =
                         std::make_unique<Cgym_car>(options_of(archive, frame_ms, seed, telemetry, trace),
                                                    rules_of(lap_timeout_s, end_on_contact, contact_penalty));
                     call_released(*car, [&] { return car->start(); });
                     return car;
                 }),
             py::arg("archive"), py::arg("frame_ms"), py::arg("seed"), py::arg("lap_timeout_s"),
             py::arg("end_on_contact"), py::arg("contact_penalty"), py::arg("telemetry") = "",
             py::arg("trace") = "")
        .def(
            "reset",
            [](Cgym_car& car, u32 seed)
            {
                call_released(car, [&] { return car.reset(seed); });
                return py::make_tuple(observation_of(car), info_of(car));
            },
            py::arg("seed"))
        .def(
            "step",
            [](Cgym_car& car, py::handle action)
            {
                const car_commands c = env_action(action);
                call_released(car, [&] { return car.step(c.steering, c.throttle); });
                return py::make_tuple(observation_of(car), car.reward(), car.terminated(), car.truncated(),
                                      info_of(car));
            },
            py::arg("action"))
        .def("finish", [](Cgym_car& car) { call_released(car, [&] { return car.finish(); }); })
        .def("snapshot", &snapshot_bytes<Cgym_car>)
        .def(
            "restore",
            [](Cgym_car& car, py::handle snapshot)
            {
                restore_snapshot(car, snapshot);
                return py::make_tuple(observation_of(car), info_of(car));
            },
            py::arg("snapshot"))
        .def("observation", &observation_of)
        .def("info", &info_of)
        .def_property_readonly("seed", [](const Cgym_car& car) { return car.session().options().seed; })
        .def_property_readonly("ended", &Cgym_car::ended)
        .def_property_readonly("has_centre_line",
                               [](const Cgym_car& car) { return car.session().has_centre_line(); })
        .def_property_readonly("centre_line_length_mm",
                               [](const Cgym_car& car) { return car.session().centre_line_length(); })
        .def_property_readonly("laps", [](const Cgym_car& car) { return laps_of(car.session()); });
}

void bind_fleet(py::module_& m)
{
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
                     call_released(*fleet, [&] { return fleet->start(); });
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
                call_released(fleet, [&] { return fleet.reset(seeds); });
                return py::make_tuple(observations_of(fleet), infos_of(fleet));
            },
            py::arg("seeds"))
        .def(
            "step",
            [](Cgym_fleet& fleet, py::handle actions)
            {
                const py::ssize_t n = static_cast<py::ssize_t>(fleet.size());
                const action_rows a = vector_env_actions(actions, n);
                py::array_t<float> obs({n, py::ssize_t(5)});
                py::array_t<double> rewards(n);
                py::array_t<bool> terminated(n);
                py::array_t<bool> truncated(n);
                float* const o = obs.mutable_data();
                double* const r = rewards.mutable_data();
                bool* const te = terminated.mutable_data();
                bool* const tr = truncated.mutable_data();
                call_released(fleet, [&] { return fleet.step(a.data(), o, r, te, tr); });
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
}
}  // namespace

void bind_cars(py::module_& m)
{
    bind_car(m);
    bind_fleet(m);
}
