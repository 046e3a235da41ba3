#ifndef REDEZE_SENSOR_CSCAN_WALLS_H
#define REDEZE_SENSOR_CSCAN_WALLS_H

#include <cstdint>
#include <vector>

#include <irrlicht.h>

// What a level scan sees at one height: the track's triangles (the pieces the
// rays hit, world frame, mm, as the engine places them) cut by the horizontal
// plane y = height into segments on the floor plane (x, z), each oriented so
// that the side it is seen from, the wall's outside, is where
//     (b - a) x (p - a) = (b.x - a.x) (p.z - a.z) - (b.z - a.z) (p.x - a.x) > 0.
// The side comes from the triangle's winding: the engine's triangles are seen
// from the side their normal (B - A) x (C - A) points to, as the track's
// meshes are made (design/Ctrack_mesh.h). Filed in square cells so that a scan
// reads only the cells within its range.
//
// Immutable once built, like the track it is cut from: one object serves
// every scan at this height on the track, on any thread (holders keep it as
// std::shared_ptr<const Cscan_walls>).
class Cscan_walls
{
public:
    // A wall's cut at the height, world floor plane, mm, oriented as above.
    struct segment
    {
        double ax, az, bx, bz;
    };
    // A cell's segments are segments()[first .. end); box: around them, mm
    // (a segment is filed in the cell of its middle, so the box may reach
    // into the next cells).
    struct cell
    {
        std::uint32_t first, end;
        double min_x, min_z, max_x, max_z;
        std::uint32_t column, row;
    };
    // Where the cells lie: cell (column, row) covers x from origin_x + column
    // * cell_size_mm, z likewise; at(column, row) is its index in cells(), or
    // -1 for a cell without segments.
    struct grid
    {
        double origin_x = 0, origin_z = 0;
        std::uint32_t columns = 0, rows = 0;
        std::vector<std::int32_t> index;  // row-major
        std::int32_t at(std::uint32_t column, std::uint32_t row) const
        {
            return index[row * columns + column];
        }
    };

    // Side of a cell, mm: about four wall patches of the built-in tracks.
    static constexpr double cell_size_mm = 1000;

    // Cuts triangles (world frame, mm) at height_mm. Triangles in the plane
    // (a horizontal face at exactly that height) and triangles that only touch
    // it at a corner give no segment; triangles with a coordinate that is not
    // finite are left out.
    Cscan_walls(const std::vector<irr::core::triangle3df>& triangles, double height_mm);

    double height_mm() const { return height_; }
    // Grouped by cell.
    const std::vector<segment>& segments() const { return segments_; }
    const std::vector<cell>& cells() const { return cells_; }
    const grid& cell_grid() const { return grid_; }

private:
    double height_;
    std::vector<segment> segments_;
    std::vector<cell> cells_;
    grid grid_;
};

// The segment of triangle t cut at height (world frame, mm), oriented as
// Cscan_walls says; false when it gives none.
bool cut_triangle(const irr::core::triangle3df& t, double height_mm, Cscan_walls::segment& out);

#endif
