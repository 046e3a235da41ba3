#include "python/_redeze/bind_render.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>

#include "env/Clive_window.h"
#include "env/Crace_env.h"
#include "env/Ctop_picture.h"
#include "python/_redeze/Cvector_env.h"
#include "python/_redeze/bind_common.h"
#include "session/Csession.h"

namespace py = pybind11;

void bind_render(py::module_& m)
{
    m.def(
        "keep_frames", [](Csession& car, bool keep) { car.keep_frames(keep); }, py::arg("car"),
        py::arg("keep"), "Starts (or stops) keeping the car's frames for its replay and its driven line.");
    m.def(
        "replay_bytes",
        [](const Csession& s)
        {
            const std::vector<unsigned char>& records = s.kept_records();
            std::string bytes = s.replay_header_bytes();
            bytes.append(reinterpret_cast<const char*>(records.data()), records.size());
            return py::bytes(bytes);
        },
        py::arg("car"), "The replay file of the car's episode so far (record/replay_record.h).");
    m.def(
        "race_env_session",
        [](Crace_env& env, std::size_t i) -> Csession&
        {
            if (i >= env.race().cars())
                throw py::value_error("no car " + std::to_string(i + 1) + " in the race");
            return env.race().car(i);
        },
        py::arg("env"), py::arg("index"), py::return_value_policy::reference_internal,
        "The session of car index + 1 of a RaceEnv's race.");
    m.def(
        "vector_env_session",
        [](Cvector_env& env, std::size_t i) -> Csession&
        {
            if (i >= env.size())
                throw py::value_error("no car " + std::to_string(i) + " in " + std::to_string(env.size()));
            if (env.pending() > 0)
                throw std::runtime_error("cars are in flight (sent, not yet received): recv() first");
            return env.car(i).session;
        },
        py::arg("env"), py::arg("index"), py::return_value_policy::reference_internal,
        "The session of one car of a VectorEnv, while none is in flight.");

    py::class_<Ctop_picture>(m, "TopPicture",
                             "render_mode='rgb_array': the top view of a car (env/Ctop_picture.h).")
        .def(py::init([](const Csession& car, int width, int height)
                      { return std::make_unique<Ctop_picture>(car, width, height); }),
             py::arg("car"), py::arg("width"), py::arg("height"))
        .def(
            "draw",
            [](Ctop_picture& picture, const Csession& car, const std::vector<const Csession*>& others)
            {
                py::array_t<unsigned char> image({picture.height(), picture.width(), 3});
                unsigned char* pixels = image.mutable_data();
                {
                    py::gil_scoped_release release;
                    picture.draw(car, pixels, others);
                }
                return image;
            },
            py::arg("car"), py::arg("others") = std::vector<const Csession*>());

    py::class_<Clive_window>(m, "LiveWindow",
                             "render_mode='human': the simulator's window (env/Clive_window.h).")
        .def(py::init(
                 [](const std::string& archive, irr::u32 frame_ms)
                 {
                     auto window = std::make_unique<Clive_window>();
                     call_released(*window, [&] { return window->open(archive, frame_ms); });
                     return window;
                 }),
             py::arg("archive"), py::arg("frame_ms"))
        .def(
            "show",
            [](Clive_window& window, const Csession& car, const std::vector<const Csession*>& others)
            {
                py::gil_scoped_release release;
                return window.show(car, others);
            },
            py::arg("car"), py::arg("others") = std::vector<const Csession*>())
        .def_property_readonly("is_open", &Clive_window::is_open);
}
