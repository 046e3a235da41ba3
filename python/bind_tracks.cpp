#include "python/bind_tracks.h"

#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "session/track_lookup.h"

namespace py = pybind11;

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
}
