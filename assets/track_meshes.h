#pragma once

#include <string>

// Writes the track's binary STL meshes into out_dir: "bordure v2.STL",
// "ligne noire v2.STL", "ligne blanche v2.STL", "arche.STL" and "ligne.STL".
// Returns false when a file cannot be written.
bool write_track_meshes(const std::string& out_dir);
