#ifndef REDEZE_SENSOR_TRACK_TRIANGLES_H
#define REDEZE_SENSOR_TRACK_TRIANGLES_H

#include <cstddef>
#include <vector>

#include <irrlicht.h>

class Ctrack;

// The triangles of a track piece (world/track_pieces.h) where its node puts
// them, world frame, mm, in the mesh's order and winding: for the pieces the
// rays hit, exactly those the engine's selector returns (the track's grid
// index's placement); for the others, the mesh's vertices through the node's
// transformation as build_track sets it. Empty for a missing mesh.
std::vector<irr::core::triangle3df> piece_triangles(const Ctrack& track, std::size_t piece);

// The triangles of every piece the lidar rays hit (the border and the arch):
// what a scan sees.
std::vector<irr::core::triangle3df> hit_triangles(const Ctrack& track);

#endif
