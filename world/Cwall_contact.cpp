#include "world/Cwall_contact.h"

#include <algorithm>
#include <cmath>

#include "world/floor_hull.h"

namespace
{
using point = Cwall_contact::point;

bool finite(const point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.z);
}

using floor_hull::cross;

// Projection interval of points on the axis (nx, nz); the axis is not
// normalised: only the comparison of intervals on one axis matters.
void project(const point* p, int count, double nx, double nz, double& lo, double& hi)
{
    lo = hi = p[0].x * nx + p[0].z * nz;
    for (int k = 1; k < count; ++k)
    {
        const double d = p[k].x * nx + p[k].z * nz;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
}

// Grid cell index of a coordinate, clamped to [0, cells - 1]; written so
// that a NaN quotient (infinite extents) lands in cell 0.
int cell_index(double v, double origin, double cell, int cells)
{
    const double q = std::floor((v - origin) / cell);
    if (!(q >= 0))
        return 0;
    if (!(q < cells))
        return cells - 1;
    return static_cast<int>(q);
}

// Budget of cell entries: when the triangles' bounding boxes would list
// more than this (a few huge triangles over a fine grid), the
// cells are made coarser.
std::uint64_t item_budget(std::size_t triangles)
{
    return 64 * static_cast<std::uint64_t>(triangles) + (1u << 20);
}
}  // namespace

Cwall_contact::Cwall_contact() = default;

Cwall_contact::Cwall_contact(const std::vector<triangle>& walls)
{
    triangles.reserve(walls.size());
    for (const triangle& t : walls)
    {
        if (!finite(t.a) || !finite(t.b) || !finite(t.c))
            continue;
        stored_triangle s{{t.a, t.b, t.c},
                          std::min({t.a.x, t.b.x, t.c.x}),
                          std::min({t.a.z, t.b.z, t.c.z}),
                          std::max({t.a.x, t.b.x, t.c.x}),
                          std::max({t.a.z, t.b.z, t.c.z})};
        triangles.push_back(s);
    }
    // The grid addresses triangles with 32-bit indices.
    if (triangles.empty() || triangles.size() > 0xFFFFFFF0u)
    {
        triangles.clear();
        return;
    }
    build_grid();

    // A wall's vertical faces project onto the edges of its top: such a
    // segment (or point) inside a triangle of the floor plan adds nothing to
    // the walls' outline, and without it a query near a wall looks at a
    // third of the triangles. Only exact containment counts.
    std::vector<bool> covered(triangles.size(), false);
    std::size_t drop = 0;
    for (std::size_t t = 0; t < triangles.size(); ++t)
    {
        const point* p = triangles[t].corner;
        if (cross(p[0], p[1], p[2]) != 0)
            continue;
        const std::size_t k =
            static_cast<std::size_t>(cell_index(p[0].z, origin_z, cell, cells_z)) * cells_x +
            cell_index(p[0].x, origin_x, cell, cells_x);
        for (std::uint32_t n = cell_first[k]; n < cell_first[k + 1] && !covered[t]; ++n)
        {
            const point* q = triangles[cell_items[n]].corner;
            const double orientation = cross(q[0], q[1], q[2]);
            if (orientation == 0 || covered[cell_items[n]])
                continue;
            bool inside = true;
            for (int c = 0; c < 3 && inside; ++c)
                for (int e = 0; e < 3 && inside; ++e)
                    inside = cross(q[e], q[(e + 1) % 3], p[c]) * orientation >= 0;
            covered[t] = inside;
        }
        drop += covered[t];
    }
    if (drop > 0)
    {
        std::size_t kept = 0;
        for (std::size_t t = 0; t < triangles.size(); ++t)
            if (!covered[t])
                triangles[kept++] = triangles[t];
        triangles.resize(kept);
        build_grid();
    }
}

void Cwall_contact::build_grid()
{
    double min_x = triangles[0].min_x, min_z = triangles[0].min_z;
    double max_x = triangles[0].max_x, max_z = triangles[0].max_z;
    for (const stored_triangle& s : triangles)
    {
        min_x = std::min(min_x, s.min_x);
        min_z = std::min(min_z, s.min_z);
        max_x = std::max(max_x, s.max_x);
        max_z = std::max(max_z, s.max_z);
    }
    origin_x = min_x;
    origin_z = min_z;
    // The extent may overflow to infinity for coordinates near the double
    // limit; one cell then covers everything.
    const double extent = std::max(max_x - min_x, max_z - min_z);
    cell = std::isfinite(extent) ? std::max(cell_size, extent / max_cells_per_axis) : HUGE_VAL;

    // Cell range of a box, clamped to the grid.
    auto range = [this](double lo, double hi, double origin, int cells, int& first, int& last)
    {
        first = cell_index(lo, origin, cell, cells);
        last = cell_index(hi, origin, cell, cells);
    };
    for (;;)
    {
        cells_x = std::isfinite(cell)
                      ? std::clamp(static_cast<int>(std::ceil((max_x - min_x) / cell)), 1, max_cells_per_axis)
                      : 1;
        cells_z = std::isfinite(cell)
                      ? std::clamp(static_cast<int>(std::ceil((max_z - min_z) / cell)), 1, max_cells_per_axis)
                      : 1;
        std::uint64_t estimate = 0;
        for (const stored_triangle& s : triangles)
        {
            int i0, i1, j0, j1;
            range(s.min_x, s.max_x, origin_x, cells_x, i0, i1);
            range(s.min_z, s.max_z, origin_z, cells_z, j0, j1);
            estimate += static_cast<std::uint64_t>(i1 - i0 + 1) * static_cast<std::uint64_t>(j1 - j0 + 1);
        }
        if (estimate <= item_budget(triangles.size()) || (cells_x == 1 && cells_z == 1))
            break;
        cell *= 2;
    }

    // Two passes over the cells each triangle's box covers: count, then fill.
    // A cell takes a triangle that overlaps the cell grown by a hair, so that
    // rounding in the cell bounds never loses a triangle that a query point on
    // a cell border could touch.
    const double margin = std::isfinite(cell) ? cell * 1e-9 + 1e-9 : 0;
    auto cell_box = [&](int i, int j)
    {
        convex box;
        const double x0 = origin_x + i * cell - margin, x1 = origin_x + (i + 1) * cell + margin;
        const double z0 = origin_z + j * cell - margin, z1 = origin_z + (j + 1) * cell + margin;
        box.corner[0] = {x0, z0};
        box.corner[1] = {x1, z0};
        box.corner[2] = {x1, z1};
        box.corner[3] = {x0, z1};
        box.count = 4;
        box.min_x = x0;
        box.min_z = z0;
        box.max_x = x1;
        box.max_z = z1;
        prepare(box);
        return box;
    };
    const bool one_cell = cells_x == 1 && cells_z == 1;
    cell_first.assign(static_cast<std::size_t>(cells_x) * cells_z + 1, 0);
    for (int pass = 0; pass < 2; ++pass)
    {
        if (pass == 1)
        {
            for (std::size_t k = 1; k < cell_first.size(); ++k)
                cell_first[k] += cell_first[k - 1];
            cell_items.resize(cell_first.back());
        }
        std::vector<std::uint32_t> fill(cell_first.begin(), cell_first.end() - 1);
        for (std::uint32_t t = 0; t < triangles.size(); ++t)
        {
            const stored_triangle& s = triangles[t];
            int i0, i1, j0, j1;
            range(s.min_x - margin, s.max_x + margin, origin_x, cells_x, i0, i1);
            range(s.min_z - margin, s.max_z + margin, origin_z, cells_z, j0, j1);
            for (int j = j0; j <= j1; ++j)
                for (int i = i0; i <= i1; ++i)
                {
                    if (!one_cell && !overlaps(cell_box(i, j), s))
                        continue;
                    const std::size_t k = static_cast<std::size_t>(j) * cells_x + i;
                    if (pass == 0)
                        ++cell_first[k + 1];
                    else
                        cell_items[fill[k]++] = t;
                }
        }
    }
}

void Cwall_contact::prepare(convex& shape)
{
    // Opposite sides of the car's outline are parallel: each direction once.
    shape.axes = 0;
    for (int k = 0; k < shape.count && shape.count > 1; ++k)
    {
        const point& p = shape.corner[k];
        const point& q = shape.corner[k + 1 < shape.count ? k + 1 : 0];
        const double nx = p.z - q.z, nz = q.x - p.x;
        bool seen = false;
        for (int a = 0; a < shape.axes && !seen; ++a)
            seen = shape.nx[a] * nz - shape.nz[a] * nx == 0;
        if (seen)
            continue;
        shape.nx[shape.axes] = nx;
        shape.nz[shape.axes] = nz;
        project(shape.corner, shape.count, nx, nz, shape.lo[shape.axes], shape.hi[shape.axes]);
        ++shape.axes;
    }
}

bool Cwall_contact::overlaps(const convex& shape, const stored_triangle& wall)
{
    // The boxes are the x and z axes; they also separate collinear segments
    // and points, which have no edge normal of their own along their line.
    if (shape.max_x < wall.min_x || wall.max_x < shape.min_x || shape.max_z < wall.min_z ||
        wall.max_z < shape.min_z)
        return false;
    double lo, hi;
    for (int a = 0; a < shape.axes; ++a)
    {
        project(wall.corner, 3, shape.nx[a], shape.nz[a], lo, hi);
        if (shape.hi[a] < lo || hi < shape.lo[a])
            return false;
    }
    // A degenerate triangle's zero-length edges give a null axis, on which
    // everything projects to 0: such an axis never separates, as it should.
    for (int k = 0; k < 3; ++k)
    {
        const point& p = wall.corner[k];
        const point& q = wall.corner[k < 2 ? k + 1 : 0];
        const point& r = wall.corner[k == 0 ? 2 : k - 1];
        const double nx = p.z - q.z, nz = q.x - p.x;
        // p and q project to the same value; r to the other end.
        const double edge = p.x * nx + p.z * nz, opposite = r.x * nx + r.z * nz;
        double lo_s, hi_s;
        project(shape.corner, shape.count, nx, nz, lo_s, hi_s);
        if (hi_s < std::min(edge, opposite) || std::max(edge, opposite) < lo_s)
            return false;
    }
    return true;
}

template <class Test>
bool Cwall_contact::any_near(const box& around, search how, Test test) const
{
    auto near = [&](const stored_triangle& wall)
    {
        return !(around.max_x < wall.min_x || wall.max_x < around.min_x || around.max_z < wall.min_z ||
                 wall.max_z < around.min_z);
    };
    if (how == search::every_triangle)
    {
        for (const stored_triangle& wall : triangles)
            if (near(wall) && test(wall))
                return true;
        return false;
    }
    if (triangles.empty())
        return false;
    const double grid_max_x = origin_x + cells_x * cell, grid_max_z = origin_z + cells_z * cell;
    // Outside the grid there is no triangle, except on its far edges, which
    // the clamp below gives to the last cells.
    if (around.max_x < origin_x || around.max_z < origin_z || around.min_x > grid_max_x ||
        around.min_z > grid_max_z)
        return false;
    const int i0 = cell_index(around.min_x, origin_x, cell, cells_x);
    const int i1 = cell_index(around.max_x, origin_x, cell, cells_x);
    const int j0 = cell_index(around.min_z, origin_z, cell, cells_z);
    const int j1 = cell_index(around.max_z, origin_z, cell, cells_z);
    // The cells i0 .. i1 of a row are consecutive, and so are their lists.
    for (int j = j0; j <= j1; ++j)
    {
        const std::size_t row = static_cast<std::size_t>(j) * cells_x;
        const std::uint32_t last = cell_first[row + i1 + 1];
        for (std::uint32_t n = cell_first[row + i0]; n < last; ++n)
        {
            const stored_triangle& wall = triangles[cell_items[n]];
            if (near(wall) && test(wall))
                return true;
        }
    }
    return false;
}

namespace
{
using floor_hull::hull;

// The footprint as it is when its corners already go round a convex
// quadrilateral (always, from car_footprint): no hull to build.
template <class Convex>
bool as_given(const Cwall_contact::footprint& f, Convex& out)
{
    double turns[4];
    for (int k = 0; k < 4; ++k)
        turns[k] = cross(f[k], f[(k + 1) % 4], f[(k + 2) % 4]);
    const bool left = turns[0] > 0 && turns[1] > 0 && turns[2] > 0 && turns[3] > 0;
    const bool right = turns[0] < 0 && turns[1] < 0 && turns[2] < 0 && turns[3] < 0;
    if (!left && !right)
        return false;
    out.count = 4;
    out.min_x = out.max_x = f[0].x;
    out.min_z = out.max_z = f[0].z;
    for (int k = 0; k < 4; ++k)
    {
        out.corner[k] = f[k];
        out.min_x = std::min(out.min_x, f[k].x);
        out.max_x = std::max(out.max_x, f[k].x);
        out.min_z = std::min(out.min_z, f[k].z);
        out.max_z = std::max(out.max_z, f[k].z);
    }
    return true;
}

bool finite(const Cwall_contact::footprint& f)
{
    return finite(f[0]) && finite(f[1]) && finite(f[2]) && finite(f[3]);
}
}  // namespace

Cwall_contact::box Cwall_contact::bounds(const point* corners, int count)
{
    box out{corners[0].x, corners[0].z, corners[0].x, corners[0].z};
    for (int k = 1; k < count; ++k)
    {
        out.min_x = std::min(out.min_x, corners[k].x);
        out.min_z = std::min(out.min_z, corners[k].z);
        out.max_x = std::max(out.max_x, corners[k].x);
        out.max_z = std::max(out.max_z, corners[k].z);
    }
    return out;
}

// Both queries look at the triangles near the car's box first: most frames
// find none, and the outline's axes are only worked out for the first one.
bool Cwall_contact::touches(const footprint& car, search how) const
{
    if (!finite(car))
        return false;
    convex shape;
    bool ready = false;
    return any_near(bounds(car.data(), 4), how,
                    [&](const stored_triangle& wall)
                    {
                        if (!ready)
                        {
                            if (!as_given(car, shape))
                                hull(car.data(), 4, shape);
                            prepare(shape);
                            ready = true;
                        }
                        return overlaps(shape, wall);
                    });
}

bool Cwall_contact::touches_between(const footprint& before, const footprint& after, search how) const
{
    if (!finite(before) || !finite(after))
        return false;
    // The turn from before to after: the rotation that best maps the corners
    // around one centre onto those around the other (exact for a rigid outline).
    point c0{0, 0}, c1{0, 0};
    for (int k = 0; k < 4; ++k)
    {
        c0 = {c0.x + before[k].x / 4, c0.z + before[k].z / 4};
        c1 = {c1.x + after[k].x / 4, c1.z + after[k].z / 4};
    }
    double sum_cross = 0, sum_dot = 0;
    for (int k = 0; k < 4; ++k)
    {
        const double ax = before[k].x - c0.x, az = before[k].z - c0.z;
        const double bx = after[k].x - c1.x, bz = after[k].z - c1.z;
        sum_cross += ax * bz - az * bx;
        sum_dot += ax * bx + az * bz;
    }
    // One hull when the turn is within max_hull_turn (tan 5 degrees = 0.0875),
    // without an arc tangent; |turn| <= pi otherwise, so at most 36 steps.
    double turn = 0;
    int steps = 1;
    if (!(sum_dot > 0 && std::fabs(sum_cross) <= 0.0874886635259240 * sum_dot))
    {
        turn = std::atan2(sum_cross, sum_dot);
        steps = std::max(1, static_cast<int>(std::ceil(std::fabs(turn) / max_hull_turn)));
    }

    // The outlines at the ends of the steps, 4 corners each in the same order.
    point corners[37 * 4];
    std::copy(before.begin(), before.end(), corners);
    // Each step turns by turn / steps: one sine and cosine, then products.
    const double step_cos = steps > 1 ? std::cos(turn / steps) : 1;
    const double step_sin = steps > 1 ? std::sin(turn / steps) : 0;
    double cs = 1, sn = 0;
    for (int s = 1; s < steps; ++s)
    {
        const double t = static_cast<double>(s) / steps;
        const double c_next = cs * step_cos - sn * step_sin;
        sn = sn * step_cos + cs * step_sin;
        cs = c_next;
        const point c{c0.x + (c1.x - c0.x) * t, c0.z + (c1.z - c0.z) * t};
        for (int k = 0; k < 4; ++k)
        {
            const double ax = before[k].x - c0.x, az = before[k].z - c0.z;
            corners[4 * s + k] = {c.x + cs * ax - sn * az, c.z + sn * ax + cs * az};
        }
    }
    std::copy(after.begin(), after.end(), corners + 4 * steps);

    // Step by step, each with the triangles near its own box.
    for (int s = 0; s < steps; ++s)
    {
        const point* ends = corners + 4 * s;
        convex shape;
        bool ready = false;
        const bool hit = any_near(bounds(ends, 8), how,
                                  [&](const stored_triangle& wall)
                                  {
                                      if (!ready)
                                      {
                                          hull(ends, 8, shape);
                                          prepare(shape);
                                          ready = true;
                                      }
                                      return overlaps(shape, wall);
                                  });
        if (hit)
            return true;
    }
    return false;
}
