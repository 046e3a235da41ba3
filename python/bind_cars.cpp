#include "python/bind_cars.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <vector>

#include "python/Cgym_car.h"
#include "python/Cvector_fleet.h"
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
    py::class_<Cvector_fleet>(m, "Fleet", "The cars of redeze.VectorEnv (python/Cvector_fleet.h).")
        .def(py::init(
                 [](const std::string& archive, u32 frame_ms, const std::vector<u32>& seeds,
                    double lap_timeout_s, bool end_on_contact, double contact_penalty,
                    const std::vector<std::string>& telemetry, const std::vector<std::string>& trace,
                    std::size_t threads, std::size_t batch_size, bool copy)
                 {
                     return std::make_unique<Cvector_fleet>(
                         archive, frame_ms, seeds, rules_of(lap_timeout_s, end_on_contact, contact_penalty),
                         telemetry, trace, threads, batch_size, copy);
                 }),
             py::arg("archive"), py::arg("frame_ms"), py::arg("seeds"), py::arg("lap_timeout_s"),
             py::arg("end_on_contact"), py::arg("contact_penalty"), py::arg("telemetry"), py::arg("trace"),
             py::arg("threads"), py::arg("batch_size"), py::arg("copy"))
        .def("reset", &Cvector_fleet::reset, py::arg("seeds"))
        .def("send", &Cvector_fleet::send, py::arg("actions"), py::arg("env_ids") = py::none())
        .def("recv", &Cvector_fleet::recv)
        .def("step", &Cvector_fleet::step, py::arg("actions"))
        .def("close", &Cvector_fleet::close)
        .def_property_readonly("seeds", &Cvector_fleet::seeds)
        .def_property_readonly("has_centre_line", &Cvector_fleet::has_centre_line)
        .def_property_readonly("threads", &Cvector_fleet::threads)
        .def_property_readonly("batch_size", &Cvector_fleet::batch_size)
        .def_property_readonly("pending", &Cvector_fleet::pending)
        .def("laps", &Cvector_fleet::laps, py::arg("car"))
        .def("__len__", &Cvector_fleet::size);
}
}  // namespace

void bind_cars(py::module_& m)
{
    bind_car(m);
    bind_fleet(m);
}
