#ifndef REDEZE_DESIGN_TRACK_MEMBERS_H
#define REDEZE_DESIGN_TRACK_MEMBERS_H

#include <string>
#include <vector>

#include "design/Ctrack_design.h"
#include "world/track_pieces.h"

// One file of a track archive: its name in the archive and its bytes.
struct archive_member
{
    std::string name;
    std::string bytes;
};

// The archive members by name. The meshes are the track pieces' own
// (world/track_pieces.h), so that what the writer names is what the runtime
// looks up.
namespace track_mesh_files
{
constexpr const char* border = track_pieces::all[track_pieces::border].mesh_file;
constexpr const char* black_line = track_pieces::all[track_pieces::black_line].mesh_file;
constexpr const char* white_line = track_pieces::all[track_pieces::white_line].mesh_file;
constexpr const char* arch = track_pieces::all[track_pieces::arch].mesh_file;
constexpr const char* cross_line =
    track_pieces::all[track_pieces::green_line].mesh_file;  // the green and the red line's
constexpr const char* red_line =
    track_pieces::all[track_pieces::red_line].own_mesh_file;  // the red line's own, if any
constexpr const char* centre_line = "centre_line.txt";
}  // namespace track_mesh_files

// The members every track archive shares, in the order they are stored,
// ahead of the track's own: the settings, the two fonts and the textures.
const std::vector<std::string>& common_member_names();

// The members that differ from track to track, in the order they are
// stored after the common ones: the five meshes as binary STL, each in the
// frame of the scene node that shows it, the red line's own mesh when the
// shared one would not land under the finish line (see track_pieces.h), and
// the centre line (centre_line_text.h) under the track's name.
std::vector<archive_member> track_members(const Ctrack_design& design, const std::string& name);

// True when the green line's mesh, shown under the red line's node, lands
// where the design's finish line is (to a micrometre): the archive then
// needs no mesh of the red line's own.
bool finish_line_shares_mesh(const Ctrack_design& design);

#endif
