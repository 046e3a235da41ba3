#ifndef REDEZE_CAMERA_CCAMERA_SCENE_H
#define REDEZE_CAMERA_CCAMERA_SCENE_H

#include <cstdint>
#include <vector>

#include <irrlicht.h>

// An RGB picture: 8 bits per channel, rows top-down, no padding.
struct rgb_image
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3
};

// What an on-board camera sees of a track, in the form the CPU renderer
// (Ccamera_renderer) draws it: the floor as its texture's mip levels, and
// everything standing on it (walls, arch, painted lines) as flat-coloured
// convex polygons, world frame, mm, filed in 1 m cells of the floor plane.
//
// The polygons are the pieces' triangles, each coplanar pair that shares an
// edge and every run of coplanar neighbours joined into one convex polygon
// (a straight wall's patches become one face): the same surface in fewer,
// larger pieces. A polygon is seen from the side its triangles' normal
// (B - A) x (C - A) points to, as the engine's back-face culling sees them.
//
// Immutable once built: one scene serves every camera on the track, on any
// thread (holders keep it as std::shared_ptr<const Ccamera_scene>).
class Ccamera_scene
{
public:
    // One piece of the track: its triangles (world frame, mm) and colour.
    struct piece
    {
        std::vector<irr::core::triangle3df> triangles;
        std::uint8_t rgb[3] = {255, 255, 255};
        bool fogged = true;
    };

    // A convex polygon of up to max_corners corners, in order about its
    // normal.
    static constexpr int max_corners = 8;
    struct polygon
    {
        int count = 0;
        float x[max_corners], y[max_corners], z[max_corners];
        double normal[3];  // unit, towards the side it is seen from
        double offset;     // normal . corner
        float centre[3];   // of a sphere that holds it
        float radius;
        std::uint8_t rgb[3];
        bool fogged;
    };
    // A cell's polygons are cell_polygons()[first .. end); box: around them
    // on the floor plane, mm.
    struct cell
    {
        std::uint32_t first, end;
        float min_x, min_z, max_x, max_z;
    };
    static constexpr double cell_size_mm = 1000;

    // floor: the floor's texture (one tile's); pieces: what stands on it.
    Ccamera_scene(const rgb_image& floor, const std::vector<piece>& pieces);

    const std::vector<polygon>& polygons() const { return polygons_; }
    const std::vector<cell>& cells() const { return cells_; }
    // Indices into polygons(), grouped by cell; a polygon over several cells
    // is in each.
    const std::vector<std::uint32_t>& cell_polygons() const { return cell_polygons_; }

    // The floor texture's mip levels: level L is side >> L texels square
    // (box-filtered 2 x 2, as the window's driver makes them); side is a
    // power of two.
    int floor_side() const { return floor_side_; }
    int floor_levels() const { return static_cast<int>(floor_levels_.size()); }
    const std::vector<std::uint8_t>& floor_level(int level) const { return floor_levels_[level]; }

private:
    std::vector<polygon> polygons_;
    std::vector<cell> cells_;
    std::vector<std::uint32_t> cell_polygons_;
    int floor_side_ = 0;
    std::vector<std::vector<std::uint8_t>> floor_levels_;
};

#endif
