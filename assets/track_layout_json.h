#ifndef REDEZE_ASSETS_TRACK_LAYOUT_JSON_H
#define REDEZE_ASSETS_TRACK_LAYOUT_JSON_H

#include <string>

// world/track_layout.h as JSON, for scripts (build/track_layout.json): the
// track nodes' placements, IDs and mesh members, the car's start pose, the
// lidar masks and the beam length. Millimetres and degrees in the engine's
// world frame (left-handed, Y up, floor at y = 0). Numbers in the C locale.
//
//     {"format": "redeze-track-layout", "version": 1,
//      "nodes": {"border": {"mesh": "bordure v2.STL", "x": 0, "y": 10, "z": 0,
//                           "yaw_degrees": 0, "id": 1}, ...},
//      "start": {"x": 8600, "y": 25, "z": -5000, "roll_degrees": 180,
//                "forward_xz": [-1, 0]},
//      "masks": {"walls": 1, "arch": 2}, "beam_length_mm": 6000,
//      "centre_line_member": "centre_line.txt"}
std::string track_layout_json();

#endif
