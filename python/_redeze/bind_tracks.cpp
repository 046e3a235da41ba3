#include "python/_redeze/bind_tracks.h"

#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "env/Cenv_car.h"
#include "env/Cepisode_tracks.h"
#include "options/track_lookup.h"

namespace py = pybind11;

namespace
{
track_difficulty difficulty_of(const std::string& name)
{
    track_difficulty d;
    if (!difficulty_named(name, d))
        throw py::value_error("a track's difficulty is easy, medium or hard, not '" + name + "'");
    return d;
}
}  // namespace

void use_random_tracks(Cenv_car& car, const std::string& difficulty, const std::string& template_archive,
                       irr::u32 seed)
{
    const track_difficulty d = difficulty_of(difficulty);
    std::string error;
    bool moved = false;
    {
        py::gil_scoped_release release;
        generated_archive first;
        if (make_generated_archive(seed, d, template_archive, first, error))
        {
            moved = car.use_tracks(std::make_unique<Cepisode_tracks>(d, template_archive, seed, first));
            if (!moved)
                error = car.error();
        }
    }
    if (!moved)
        throw std::runtime_error(error);
}

Cepisode_tracks& tracks_of(const Cenv_car& car)
{
    if (!car.episode_tracks())
        throw std::runtime_error("the car has no generated tracks");
    return *car.episode_tracks();
}

void bind_tracks(py::module_& m)
{
    m.def("user_tracks_folder", &user_tracks_folder,
          "The user's tracks folder ($REDEZE_TRACKS, else $XDG_DATA_HOME/redeze/tracks, else "
          "~/.local/share/redeze/tracks); '' when none of these is set.");
    m.def("track_names_in", &track_names_in, py::arg("folders"),
          "Names of the tracks in the folders, the first folder's first, each name once.");
    m.def(
        "track_archive_in",
        [](const std::vector<std::string>& folders, const std::string& name)
        {
            std::string error;
            const std::string archive = track_archive_in(folders, name, error);
            if (archive.empty())
                throw py::value_error(error);
            return archive;
        },
        py::arg("folders"), py::arg("name"),
        "The archive of the named track in the first folder that has it; ValueError listing the tracks when "
        "none.");
    m.def(
        "generated_track",
        [](irr::u32 seed, const std::string& difficulty)
        {
            const generated_track g = generate_track(seed, difficulty_of(difficulty));
            py::dict d;
            d["name"] = g.description.name;
            d["description"] = track_description_text(g.description);
            d["length_mm"] = g.track.design->length();
            d["width_mm"] = 2 * g.track.design->min_half_width();
            d["min_radius_mm"] = g.track.design->min_radius();
            d["pieces"] = g.description.pieces.size();
            d["warnings"] = g.track.report.warnings;
            d["attempts"] = g.attempts;
            return d;
        },
        py::arg("seed"), py::arg("difficulty") = "easy",
        "The generated track of seed and difficulty: its name, description file text and facts.");
    m.attr("TRACK_STREAM_STEP") = Cepisode_tracks::stream_step;
}
