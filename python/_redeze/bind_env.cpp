#include "python/_redeze/bind_env.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <vector>

#include "python/_redeze/Cenv.h"
#include "python/_redeze/bind_actions.h"
#include "python/_redeze/bind_common.h"
#include "python/_redeze/bind_infos.h"
#include "python/_redeze/bind_snapshots.h"
#include "python/_redeze/bind_tracks.h"
#include "python/_redeze/bind_vary.h"

namespace py = pybind11;
using irr::u32;

namespace
{
py::array_t<float> observation_of_env(const Cenv& e)
{
    return observation_of(e.car);
}
}  // namespace

void bind_env(py::module_& m)
{
    py::class_<Cenv>(m, "Env", "The car of redeze.Env (python/_redeze/Cenv.h).")
        .def(py::init(
                 [](const py::handle& options, u32 seed, const std::string& telemetry,
                    const std::string& trace)
                 {
                     auto e = std::make_unique<Cenv>(env_options_of(options), seed, telemetry, trace);
                     call_released(e->car, [&] { return e->car.start(); });
                     return e;
                 }),
             py::arg("options"), py::arg("seed"), py::arg("telemetry") = "", py::arg("trace") = "")
        .def(
            "reset",
            [](Cenv& e, u32 seed)
            {
                call_released(e.car, [&] { return e.car.reset(seed); });
                return py::make_tuple(observation_of(e.car), e.info());
            },
            py::arg("seed"))
        .def(
            "step",
            [](Cenv& e, py::handle action)
            {
                const car_commands c = env_action(action);
                Cenv_car& car = e.car;
                call_released(car, [&] { return car.step(c.steering, c.throttle); });
                return py::make_tuple(observation_of(car), car.reward(), car.terminated(), car.truncated(),
                                      e.info());
            },
            py::arg("action"))
        .def("finish", [](Cenv& e) { call_released(e.car, [&] { return e.car.finish(); }); })
        .def("snapshot", &snapshot_bytes<Cenv>)
        .def(
            "restore",
            [](Cenv& e, py::handle snapshot)
            {
                restore_snapshot(e, snapshot);
                return py::make_tuple(observation_of(e.car), e.info());
            },
            py::arg("snapshot"))
        .def("observation", &observation_of_env)
        .def("info", &Cenv::info)
        .def_property(
            "episode_info", [](const Cenv& e) { return e.infos.episode_keys(); },
            [](Cenv& e, const py::dict& keys) { e.infos.set_episode_keys(keys); },
            "The info keys fixed for the episode, copied into every info (set them at reset).")
        .def(
            "set_variation",
            [](Cenv& e, const std::optional<vary_request>& vary) { e.car.set_variation(vary); },
            py::arg("vary"), "The car's variation from the next reset on (None: the model car).")
        .def_property_readonly("variation", [](const Cenv& e) { return variation_of(e.car.session); })
        .def_property_readonly("seed", [](const Cenv& e) { return e.car.session.options().seed; })
        .def_property_readonly("ended", [](const Cenv& e) { return e.car.ended(); })
        .def_property_readonly("has_centre_line",
                               [](const Cenv& e) { return e.car.session.has_centre_line(); })
        .def_property_readonly("centre_line_length_mm",
                               [](const Cenv& e) { return e.car.session.centre_line_length(); })
        .def_property_readonly("laps", [](const Cenv& e) { return laps_of(e.car.session); })
        // For the render modes and replays (python/_redeze/bind_render.cpp).
        .def_property_readonly(
            "session", [](Cenv& e) -> Csession& { return e.car.session; },
            py::return_value_policy::reference_internal)
        // Generated tracks (python/_redeze/bind_tracks.h), set up and steered at reset time.
        .def(
            "use_random_tracks",
            [](Cenv& e, const std::string& difficulty, const std::string& template_archive, u32 seed)
            { use_random_tracks(e.car, difficulty, template_archive, seed); },
            py::arg("difficulty"), py::arg("template_archive"), py::arg("seed"))
        .def(
            "restart_tracks", [](Cenv& e, u32 seed) { tracks_of(e.car).restart(seed); }, py::arg("seed"))
        .def(
            "choose_track", [](Cenv& e, u32 track_seed) { tracks_of(e.car).choose(track_seed); },
            py::arg("track_seed"))
        .def_property_readonly("track_seed", [](const Cenv& e) { return tracks_of(e.car).track_seed(); })
        .def_property_readonly("track_archive",
                               [](const Cenv& e) { return e.car.session.options().archive; });
}
