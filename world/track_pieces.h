#ifndef REDEZE_WORLD_TRACK_PIECES_H
#define REDEZE_WORLD_TRACK_PIECES_H

#include <cstddef>

#include "world/track_layout.h"

// The track's meshed pieces as build_track shows them, in the order their
// scene nodes are added: which archive member holds each mesh, where its
// node goes (track_layout.h), its node ID (what the lidar rays see), its
// texture and whether rays hit it. The one list both the track a Capp loads
// for itself and the track shared by the sessions of a process read.
namespace track_pieces
{
struct piece
{
    const char* mesh_file;
    bool same_mesh_as_previous;  // fetched once, shown twice
    int id;
    track_layout::placement place;
    const char* texture;  // nullptr: drawn in the mesh's white
    bool hit_by_rays;
    // For a piece that shares its predecessor's mesh: a member that, when
    // the archive holds it, gives the piece a mesh of its own instead; null
    // for none.
    const char* own_mesh_file = nullptr;
};

// The red line shares the green line's mesh; each node copies the mesh's
// materials, so the two still carry different textures. The shared mesh
// lands under the red line's node shifted by the nodes' offset (5900 mm
// along -X), which suits a finish line 5900 mm down the start straight, as
// on every built-in track; an archive whose finish line stands elsewhere
// (a track of redeze-track's) holds the red line's own mesh, "ligne
// rouge.STL", in the red node's frame. sim.pk3 holds none.
inline constexpr piece all[] = {
    {"bordure v2.STL", false, track_layout::border_id, track_layout::border, nullptr, true},
    {"ligne noire v2.STL", false, track_layout::line_id, track_layout::black_line, "black.bmp", false},
    {"ligne blanche v2.STL", false, track_layout::line_id, track_layout::white_line, "white.bmp", false},
    {"arche.STL", false, track_layout::arch_id, track_layout::arch, nullptr, true},
    {"ligne.STL", false, track_layout::line_id, track_layout::green_line, "green.bmp", false},
    {"ligne.STL", true, track_layout::line_id, track_layout::red_line, "red.bmp", false, "ligne rouge.STL"},
};
constexpr std::size_t count = sizeof(all) / sizeof(all[0]);
// The floor's texture, once on each of its tiles (build_track).
constexpr const char* floor_texture = "beton cire 2.bmp";
// The walls the car must not touch: the border's mesh.
constexpr std::size_t walls = 0;
// The pieces by name, for the assets' writers.
constexpr std::size_t border = 0;
constexpr std::size_t black_line = 1;
constexpr std::size_t white_line = 2;
constexpr std::size_t arch = 3;
constexpr std::size_t green_line = 4;
constexpr std::size_t red_line = 5;
}  // namespace track_pieces

#endif
