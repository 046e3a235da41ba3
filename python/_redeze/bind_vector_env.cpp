#include "python/_redeze/bind_vector_env.h"

#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <vector>

#include "python/_redeze/Cvector_env.h"
#include "python/_redeze/bind_common.h"
#include "python/_redeze/bind_tracks.h"
#include "python/_redeze/bind_vary.h"

namespace py = pybind11;
using irr::u32;

void bind_vector_env(py::module_& m)
{
    py::class_<Cvector_env>(m, "VectorEnv", "The cars of redeze.VectorEnv (python/_redeze/Cvector_env.h).")
        .def(py::init(
                 [](const py::handle& options, const std::vector<u32>& seeds,
                    const std::vector<std::string>& telemetry, const std::vector<std::string>& trace,
                    std::size_t threads, std::size_t batch_size, bool copy)
                 {
                     return std::make_unique<Cvector_env>(env_options_of(options), seeds, telemetry, trace,
                                                          threads, batch_size, copy);
                 }),
             py::arg("options"), py::arg("seeds"), py::arg("telemetry"), py::arg("trace"), py::arg("threads"),
             py::arg("batch_size"), py::arg("copy"))
        .def("reset", &Cvector_env::reset, py::arg("seeds"))
        .def("send", &Cvector_env::send, py::arg("actions"), py::arg("env_ids") = py::none())
        .def("recv", &Cvector_env::recv)
        .def("step", &Cvector_env::step, py::arg("actions"))
        .def("close", &Cvector_env::close)
        .def("set_episode_info", &Cvector_env::set_episode_info, py::arg("keys"))
        .def("set_variation", &Cvector_env::set_variation, py::arg("vary"))
        .def("variations", &Cvector_env::variations)
        .def_property_readonly("seeds", &Cvector_env::seeds)
        .def_property_readonly("has_centre_line", &Cvector_env::has_centre_line)
        .def_property_readonly("threads", &Cvector_env::threads)
        .def_property_readonly("batch_size", &Cvector_env::batch_size)
        .def_property_readonly("pending", &Cvector_env::pending)
        .def("laps", &Cvector_env::laps, py::arg("car"))
        .def("__len__", &Cvector_env::size)
        // Generated tracks (python/_redeze/Cvector_env.h), set up and steered at reset time.
        .def(
            "use_random_tracks",
            [](Cvector_env& f, const std::string& difficulty, const std::string& template_archive)
            {
                track_difficulty d;
                if (!difficulty_named(difficulty, d))
                    throw py::value_error("a track's difficulty is easy, medium or hard, not '" + difficulty +
                                          "'");
                f.use_random_tracks(d, template_archive);
            },
            py::arg("difficulty"), py::arg("template_archive"))
        .def("restart_tracks", &Cvector_env::restart_tracks, py::arg("seeds"))
        .def("choose_tracks", &Cvector_env::choose_tracks, py::arg("track_seeds"))
        .def_property_readonly("track_seeds", &Cvector_env::track_seeds);
}
