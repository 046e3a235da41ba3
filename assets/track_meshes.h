#ifndef REDEZE_ASSETS_TRACK_MESHES_H
#define REDEZE_ASSETS_TRACK_MESHES_H

#include <string>

// Writes the five track meshes of the archive into out_dir as binary STL
// files: "bordure v2.STL", "ligne noire v2.STL", "ligne blanche v2.STL",
// "arche.STL" and "ligne.STL", each in the frame of the scene node that the
// track construction gives it. False if a file cannot be written.
bool write_track_meshes(const std::string& out_dir);

#endif
