#include "python/_redeze/bind_cars.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <vector>

#include "env/Cgym_car.h"
#include "python/_redeze/Cenv_info.h"
#include "python/_redeze/Cvector_fleet.h"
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
gym_rules rules_of(double lap_timeout_s, bool end_on_contact, double contact_penalty)
{
    gym_rules rules;
    rules.lap_timeout_s = lap_timeout_s;
    rules.end_on_contact = end_on_contact;
    rules.contact_penalty = contact_penalty;
    return rules;
}

// redeze.Env's car and the maker of its infos.
struct env_car
{
    env_car(const session_options& options, const gym_rules& rules) : car(options, rules) {}
    bool snapshot(session_snapshot& out) { return car.snapshot(out); }
    bool restore(const session_snapshot& s) { return car.restore(s); }
    const std::string& error() const { return car.error(); }
    py::dict info() const { return infos.of(car.session().state()); }

    Cgym_car car;
    Cenv_info infos;
};

py::array_t<float> observation_of_env(const env_car& e)
{
    return observation_of(e.car);
}

void bind_car(py::module_& m)
{
    py::class_<env_car>(m, "Car", "One car of redeze.Env.")
        .def(py::init(
                 [](const std::string& archive, u32 frame_ms, u32 seed, double lap_timeout_s,
                    bool end_on_contact, double contact_penalty, const std::string& telemetry,
                    const std::string& trace)
                 {
                     auto e =
                         std::make_unique<env_car>(options_of(archive, frame_ms, seed, telemetry, trace),
                                                   rules_of(lap_timeout_s, end_on_contact, contact_penalty));
                     call_released(e->car, [&] { return e->car.start(); });
                     return e;
                 }),
             py::arg("archive"), py::arg("frame_ms"), py::arg("seed"), py::arg("lap_timeout_s"),
             py::arg("end_on_contact"), py::arg("contact_penalty"), py::arg("telemetry") = "",
             py::arg("trace") = "")
        .def(
            "reset",
            [](env_car& e, u32 seed)
            {
                call_released(e.car, [&] { return e.car.reset(seed); });
                return py::make_tuple(observation_of(e.car), e.info());
            },
            py::arg("seed"))
        .def(
            "step",
            [](env_car& e, py::handle action)
            {
                const car_commands c = env_action(action);
                Cgym_car& car = e.car;
                call_released(car, [&] { return car.step(c.steering, c.throttle); });
                return py::make_tuple(observation_of(car), car.reward(), car.terminated(), car.truncated(),
                                      e.info());
            },
            py::arg("action"))
        .def("finish", [](env_car& e) { call_released(e.car, [&] { return e.car.finish(); }); })
        .def("snapshot", &snapshot_bytes<env_car>)
        .def(
            "restore",
            [](env_car& e, py::handle snapshot)
            {
                restore_snapshot(e, snapshot);
                return py::make_tuple(observation_of(e.car), e.info());
            },
            py::arg("snapshot"))
        .def("observation", &observation_of_env)
        .def("info", &env_car::info)
        .def_property(
            "episode_info", [](const env_car& e) { return e.infos.episode_keys(); },
            [](env_car& e, const py::dict& keys) { e.infos.set_episode_keys(keys); },
            "The info keys fixed for the episode, copied into every info (set them at reset).")
        .def(
            "set_variation",
            [](env_car& e, const std::optional<vary_request>& vary) { e.car.set_variation(vary); },
            py::arg("vary"), "The car's variation from the next reset on (None: the model car).")
        .def_property_readonly("variation", [](const env_car& e) { return variation_of(e.car.session()); })
        .def_property_readonly("seed", [](const env_car& e) { return e.car.session().options().seed; })
        .def_property_readonly("ended", [](const env_car& e) { return e.car.ended(); })
        .def_property_readonly("has_centre_line",
                               [](const env_car& e) { return e.car.session().has_centre_line(); })
        .def_property_readonly("centre_line_length_mm",
                               [](const env_car& e) { return e.car.session().centre_line_length(); })
        .def_property_readonly("laps", [](const env_car& e) { return laps_of(e.car.session()); })
        // For the render modes and replays (python/_redeze/bind_render.cpp).
        .def_property_readonly(
            "session", [](env_car& e) -> Csession& { return e.car.session(); },
            py::return_value_policy::reference_internal)
        // Generated tracks (python/_redeze/bind_tracks.h), set up and steered at reset time.
        .def(
            "use_random_tracks",
            [](env_car& e, const std::string& difficulty, const std::string& template_archive, u32 seed)
            { use_random_tracks(e.car, difficulty, template_archive, seed); },
            py::arg("difficulty"), py::arg("template_archive"), py::arg("seed"))
        .def(
            "restart_tracks", [](env_car& e, u32 seed) { tracks_of(e.car).restart(seed); }, py::arg("seed"))
        .def(
            "choose_track", [](env_car& e, u32 track_seed) { tracks_of(e.car).choose(track_seed); },
            py::arg("track_seed"))
        .def_property_readonly("track_seed", [](const env_car& e) { return tracks_of(e.car).track_seed(); })
        .def_property_readonly("track_archive",
                               [](const env_car& e) { return e.car.session().options().archive; });
}

void bind_fleet(py::module_& m)
{
    py::class_<Cvector_fleet>(m, "Fleet", "The cars of redeze.VectorEnv (python/_redeze/Cvector_fleet.h).")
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
        .def("set_episode_info", &Cvector_fleet::set_episode_info, py::arg("keys"))
        .def("set_variation", &Cvector_fleet::set_variation, py::arg("vary"))
        .def("variations", &Cvector_fleet::variations)
        .def_property_readonly("seeds", &Cvector_fleet::seeds)
        .def_property_readonly("has_centre_line", &Cvector_fleet::has_centre_line)
        .def_property_readonly("threads", &Cvector_fleet::threads)
        .def_property_readonly("batch_size", &Cvector_fleet::batch_size)
        .def_property_readonly("pending", &Cvector_fleet::pending)
        .def("laps", &Cvector_fleet::laps, py::arg("car"))
        .def("__len__", &Cvector_fleet::size)
        // Generated tracks (python/_redeze/Cvector_fleet.h), set up and steered at reset time.
        .def(
            "use_random_tracks",
            [](Cvector_fleet& f, const std::string& difficulty, const std::string& template_archive)
            {
                track_difficulty d;
                if (!difficulty_named(difficulty, d))
                    throw py::value_error("a track's difficulty is easy, medium or hard, not '" + difficulty +
                                          "'");
                f.use_random_tracks(d, template_archive);
            },
            py::arg("difficulty"), py::arg("template_archive"))
        .def("restart_tracks", &Cvector_fleet::restart_tracks, py::arg("seeds"))
        .def("choose_tracks", &Cvector_fleet::choose_tracks, py::arg("track_seeds"))
        .def_property_readonly("track_seeds", &Cvector_fleet::track_seeds);
}
}  // namespace

void bind_cars(py::module_& m)
{
    bind_car(m);
    bind_fleet(m);
}
