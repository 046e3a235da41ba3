#ifndef REDEZE_WORLD_CWALL_CONTACT_H
#define REDEZE_WORLD_CWALL_CONTACT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Whether the car's outline on the floor touches a wall, at one pose or
// anywhere on its way between two poses. Plain doubles, no engine types:
// wall_contact_from_engine.h builds one from the border node and turns the
// body node's transformation into a footprint.
//
// Everything is on the floor plane of the world frame, (x, z) in mm. The
// walls stand on the floor and rise above the car, so a wall is the
// projection of its triangles on the floor: vertical faces become segments,
// tops become areas. Contact is exact for convex outlines (separating axes,
// with the bounding boxes as two extra axes so that collinear segments and
// points are handled too); touching counts as contact.
//
// A uniform grid over the walls' bounding box lists, per cell, the triangles
// that overlap the cell; a query looks only at the triangles of the cells its
// bounding box covers, and works out the separating axes only for those
// whose own box meets its box.
class Cwall_contact
{
public:
    // A point on the floor, world frame, mm.
    struct point
    {
        double x;
        double z;
    };
    // A wall triangle's corners projected on the floor, world frame, mm.
    struct triangle
    {
        point a;
        point b;
        point c;
    };
    // The car's outline at one pose: its four corners on the floor, world
    // frame, mm, listed in the same body-frame order at every pose (the
    // footprint's corner k at one pose is its corner k at the next).
    using footprint = std::array<point, 4>;

    // Which triangles a query tests: the grid's candidates, or every triangle
    // (the reference the grid is checked and timed against).
    enum class search
    {
        grid,
        every_triangle
    };

    // Side of a grid cell, mm, unless the walls span more than max_cells_per_axis cells.
    static constexpr double cell_size = 125;
    // Bounds the grid's memory whatever the coordinates (a stray far vertex).
    static constexpr int max_cells_per_axis = 1024;
    // Largest heading change, radians, that touches_between covers with a
    // single hull (5 degrees): a corner 153 mm from the centre then strays at
    // most 153 * (1 - cos(2.5 degrees)) = 0.15 mm outside it.
    static constexpr double max_hull_turn = 0.087266462599716474;

    // No walls: nothing ever touches.
    Cwall_contact();
    // Walls from their triangles (world floor plane, mm). Triangles with a
    // coordinate that is not finite are left out, and so are degenerate ones
    // (a segment or a point once projected: a vertical face) that lie inside
    // another triangle (the wall's top); other degenerate ones are kept.
    explicit Cwall_contact(const std::vector<triangle>& walls);

    // Triangles kept, after leaving out the non-finite and covered ones.
    std::size_t triangle_count() const { return triangles.size(); }

    // True when the car's outline (world floor plane, mm; corners in any
    // order: their convex hull) touches or overlaps a wall. An outline with a
    // coordinate that is not finite touches nothing.
    bool touches(const footprint& car, search how = search::grid) const;

    // True when the car touched a wall anywhere on its way from before to
    // after (world floor plane, mm): a wall crossed completely between two
    // frames counts. The way is taken as the centre moving straight while
    // the heading turns evenly by the smaller angle between the two
    // outlines. The convex hull of the two outlines covers it exactly for a
    // pure translation; a turn is cut into steps of at most max_hull_turn,
    // one hull each, and a corner's path then strays from its hull's edge by
    // at most 0.15 mm for this car's 153 mm corner radius.
    bool touches_between(const footprint& before, const footprint& after, search how = search::grid) const;

private:
    struct stored_triangle
    {
        point corner[3];
        double min_x, min_z, max_x, max_z;  // bounding box, mm
    };
    // A convex polygon of at most 8 corners in order around it, with its
    // bounding box and, once prepared, its distinct edge normals (not
    // normalised) and its own extent along each.
    struct convex
    {
        point corner[8];
        int count;
        double min_x, min_z, max_x, max_z;
        int axes;
        double nx[8], nz[8], lo[8], hi[8];
    };

    static void prepare(convex& shape);
    // Lists the triangles in the grid's cells.
    void build_grid();
    // A bounding box on the floor, world frame, mm.
    struct box
    {
        double min_x, min_z, max_x, max_z;
    };
    static box bounds(const point* corners, int count);
    // True when test(wall) is true for a triangle whose box meets around,
    // looked for among every triangle or only in the grid cells around covers.
    template <class Test>
    bool any_near(const box& around, search how, Test test) const;
    static bool overlaps(const convex& shape, const stored_triangle& wall);

    std::vector<stored_triangle> triangles;
    // Grid: cell (i, j) covers x in [origin_x + i * cell, origin_x + (i + 1) * cell),
    // likewise z with j; its triangles are cell_items[cell_first[k] .. cell_first[k + 1])
    // with k = j * cells_x + i.
    double origin_x = 0, origin_z = 0, cell = cell_size;
    int cells_x = 0, cells_z = 0;
    std::vector<std::uint32_t> cell_first;
    std::vector<std::uint32_t> cell_items;
};

#endif
