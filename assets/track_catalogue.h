#ifndef REDEZE_ASSETS_TRACK_CATALOGUE_H
#define REDEZE_ASSETS_TRACK_CATALOGUE_H

#include <string>
#include <vector>

#include "assets/Ctrack_design.h"

// The tracks the build makes archives of: build/tracks/NAME.pk3 for each, and
// sim.pk3 from the first ("default"). Every track starts at the start pose of
// track_layout.h heading -X, passes the green line at its x just after the
// start, and has its arch over the start straight at the arch node's x with
// the red line under it: the scene's node placements are the same for every
// track, only the meshes differ.
struct track_entry
{
    const char* name;       // [a-z0-9_-]+: the archive's and the centre line's name
    const char* character;  // one line for people choosing a track
    Ctrack_design::layout layout;
};

// All tracks, the default first. Adding a track is adding an entry here.
const std::vector<track_entry>& track_catalogue();

// The entry of that name, or null.
const track_entry* find_track(const std::string& name);

#endif
