#ifndef REDEZE_ASSETS_TRACK_MESHES_H
#define REDEZE_ASSETS_TRACK_MESHES_H

#include <string>

#include "assets/Ctrack_design.h"

// The archive members that differ from track to track.
namespace track_mesh_files
{
constexpr const char* border = "bordure v2.STL";
constexpr const char* black_line = "ligne noire v2.STL";
constexpr const char* white_line = "ligne blanche v2.STL";
constexpr const char* arch = "arche.STL";
constexpr const char* cross_line = "ligne.STL";  // the green and the red line's
constexpr const char* centre_line = "centre_line.txt";
}  // namespace track_mesh_files

// Writes a track's members into out_dir: the five meshes as binary STL files,
// each in the frame of the scene node that the track construction gives it,
// and the centre line (centre_line_text.h) under the track's name. False if a
// file cannot be written.
bool write_track_members(const std::string& out_dir, const Ctrack_design& design, const std::string& name);

#endif
