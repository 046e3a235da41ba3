#include "world/CGridTriangleSelector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using irr::f32;
using irr::f64;
using irr::s32;
using irr::u32;
using irr::core::aabbox3df;
using irr::core::line3df;
using irr::core::matrix4;
using irr::core::triangle3df;
using irr::core::vector3df;

namespace
{
// The engine's inside test (triangle3d::isOnSameSide) also accepts a point
// beyond an edge when the normalised cross product of the edge and the
// point's direction has every component below 1e-6, i.e. when the point is
// within about 1.8e-6 radians of the edge's line seen from its first corner.
// For a triangle whose smallest angle has sine s and whose longest edge is D,
// such points lie within about 3.5e-6 * D / s of it; reach_factor allows six
// times that.
constexpr f64 reach_factor = 2e-5;
// Below this sine the allowance above grows without bound (a sliver accepts
// points far along its own line), so such triangles go to every ray.
constexpr f64 sliver_sine = 1e-3;
// How far, relative to the coordinates' magnitude, the engine's rounding may
// move a hit from the exact ray and triangles from the exact transform: float
// rounding is about 1e-7 of a magnitude; this allows a hundred times that.
constexpr f64 margin_factor = 1e-5;
// Grid resolution: cells per indexed triangle over the x/z box, and caps that
// keep the cell table small (a chosen cell size may make more) and its
// indices in range.
constexpr f64 cells_per_triangle = 8;
constexpr f64 max_cells_per_triangle = 16;
constexpr u32 max_cells_per_axis = 1u << 15;
constexpr f64 max_cells = 1u << 24;
// A transformation is used as a similarity when its rows are orthogonal and
// of equal length to this relative precision.
constexpr f64 similarity_tolerance = 1e-5;
// A hit counts as sure (and ends the walk along the ray) when the ray meets
// the triangle's plane at this cosine or more, inside it by this share of
// the magnitudes over the cosine: 20 times the engine's rounding.
constexpr f64 sure_cosine = 0.1;
constexpr f64 sure_factor = 1e-5;
// Below this cosine between the ray and a triangle's plane, where the ray
// crosses the plane is too uncertain to rule a triangle out by it.
constexpr f64 min_cosine = 1e-3;

struct shape
{
    f64 longest;   // longest edge, mm
    f64 min_sine;  // sine of the smallest angle; 0 for a degenerate triangle
    bool finite;
};

f64 distance(const vector3df& a, const vector3df& b)
{
    const f64 x = f64(b.X) - a.X, y = f64(b.Y) - a.Y, z = f64(b.Z) - a.Z;
    return std::sqrt(x * x + y * y + z * z);
}

shape shape_of(const triangle3df& t)
{
    shape s{0, 0, false};
    const vector3df* p[3] = {&t.pointA, &t.pointB, &t.pointC};
    for (const vector3df* v : p)
        if (!std::isfinite(v->X) || !std::isfinite(v->Y) || !std::isfinite(v->Z))
            return s;
    s.finite = true;
    const f64 ab = distance(t.pointA, t.pointB), ac = distance(t.pointA, t.pointC),
              bc = distance(t.pointB, t.pointC);
    s.longest = std::max({ab, ac, bc});
    const f64 ux = f64(t.pointB.X) - t.pointA.X, uy = f64(t.pointB.Y) - t.pointA.Y,
              uz = f64(t.pointB.Z) - t.pointA.Z;
    const f64 vx = f64(t.pointC.X) - t.pointA.X, vy = f64(t.pointC.Y) - t.pointA.Y,
              vz = f64(t.pointC.Z) - t.pointA.Z;
    const f64 cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    const f64 twice_area = std::sqrt(cx * cx + cy * cy + cz * cz);
    if (ab > 0 && ac > 0 && bc > 0)
        s.min_sine = std::min({twice_area / (ab * ac), twice_area / (ab * bc), twice_area / (ac * bc)});
    if (!std::isfinite(s.longest) || !std::isfinite(s.min_sine))
        s.finite = false;
    return s;
}

bool finite(const vector3df& v)
{
    return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

f64 magnitude(const vector3df& v)
{
    return std::max({std::fabs(f64(v.X)), std::fabs(f64(v.Y)), std::fabs(f64(v.Z))});
}

f64 dot(const f64* x, const f64* y)
{
    return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
}

void cross(const f64* x, const f64* y, f64* out)
{
    out[0] = x[1] * y[2] - x[2] * y[1];
    out[1] = x[2] * y[0] - x[0] * y[2];
    out[2] = x[0] * y[1] - x[1] * y[0];
}

// Cell of a coordinate along one axis, clamped to the grid. Registration and
// queries both use it, so a point is always filed and looked up alike; it is
// monotonic in the coordinate.
u32 cell_of(f64 coordinate, f64 origin, f64 inverse_size, u32 count)
{
    const f64 k = (coordinate - origin) * inverse_size;
    if (!(k >= 1))
        return 0;
    if (k >= f64(count - 1))
        return count - 1;
    return static_cast<u32>(k);
}
}  // namespace

CGridTriangleSelector::CGridTriangleSelector(irr::scene::ISceneManager* smgr, irr::scene::IMesh* mesh,
                                             irr::scene::ISceneNode* node, f64 cell_size)
    : plain(mesh && smgr ? smgr->createTriangleSelector(mesh, node) : nullptr),
      node(node),
      cells{0, 0, 1, 0, 0}
{
#ifdef _DEBUG
    setDebugName("CGridTriangleSelector");
#endif
    // The triangles exactly as the engine's selector copies them: every mesh
    // buffer in turn, its indices read as 16-bit, and a box started at the
    // origin.
    local_box.reset(0.f, 0.f, 0.f);
    if (plain)
    {
        u32 index_count = 0;
        for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
            index_count += mesh->getMeshBuffer(b)->getIndexCount();
        local.reserve(index_count / 3);
        for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
        {
            const irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
            const u32 count = buffer->getIndexCount();
            const irr::u16* const indices = buffer->getIndices();
            for (u32 j = 0; j + 2 < count; j += 3)
            {
                local.push_back(triangle3df(buffer->getPosition(indices[j]),
                                            buffer->getPosition(indices[j + 1]),
                                            buffer->getPosition(indices[j + 2])));
                local_box.addInternalPoint(local.back().pointA);
                local_box.addInternalPoint(local.back().pointB);
                local_box.addInternalPoint(local.back().pointC);
            }
        }
        // The engine counts whole triangles the same way; a mismatch (an
        // index count that is no multiple of 3, which the engine reads past)
        // leaves every query to the inner selector.
        if (static_cast<s32>(local.size()) != plain->getTriangleCount())
            local.clear();
    }
    world.resize(local.size());
    seen.assign(local.size(), 0);
    build_grid(cell_size);
}

CGridTriangleSelector::~CGridTriangleSelector()
{
    if (plain)
        plain->drop();
}

void CGridTriangleSelector::build_grid(f64 cell_size)
{
    const u32 n = static_cast<u32>(local.size());
    reach.assign(n, 0.f);
    f64 min_x = std::numeric_limits<f64>::max(), min_z = min_x;
    f64 max_x = -min_x, max_z = -min_x;
    u32 indexed = 0;
    for (u32 i = 0; i < n; ++i)
    {
        const shape s = shape_of(local[i]);
        const f64 r = s.finite && s.min_sine >= sliver_sine ? reach_factor * s.longest / s.min_sine : 0;
        if (!(r > 0) || !std::isfinite(r))
        {
            everywhere.push_back(i);
            continue;
        }
        reach[i] = static_cast<f32>(r) * 1.0001f;  // rounding to float never shrinks it
        const triangle3df& t = local[i];
        min_x = std::min(
            {min_x, f64(t.pointA.X) - reach[i], f64(t.pointB.X) - reach[i], f64(t.pointC.X) - reach[i]});
        max_x = std::max(
            {max_x, f64(t.pointA.X) + reach[i], f64(t.pointB.X) + reach[i], f64(t.pointC.X) + reach[i]});
        min_z = std::min(
            {min_z, f64(t.pointA.Z) - reach[i], f64(t.pointB.Z) - reach[i], f64(t.pointC.Z) - reach[i]});
        max_z = std::max(
            {max_z, f64(t.pointA.Z) + reach[i], f64(t.pointB.Z) + reach[i], f64(t.pointC.Z) + reach[i]});
        ++indexed;
    }
    cell_first.assign(1, 0);
    if (!indexed)
        return;

    // Square cells, about cells_per_triangle of them per indexed triangle
    // over the box unless the caller chose; coarser when that would make too
    // many. Borders on multiples of the size: the same mesh gets the same
    // cells wherever it lies in its frame.
    const f64 width = max_x - min_x, depth = max_z - min_z;
    f64 size = cell_size > 0 ? cell_size : std::sqrt(width * depth / (indexed * cells_per_triangle));
    if (!(size > 0) || !std::isfinite(size))
        size = std::max(width, depth);
    f64 origin_x = 0, origin_z = 0;
    auto count_along = [&](f64 low, f64 high, f64& origin)
    {
        origin = std::floor(low / size) * size;
        return std::max<f64>(1, std::ceil((high - origin) / size));
    };
    for (;;)
    {
        const f64 columns = count_along(min_x, max_x, origin_x), rows = count_along(min_z, max_z, origin_z);
        const f64 most = cell_size > 0 ? max_cells : max_cells_per_triangle * indexed + 16;
        if (columns <= max_cells_per_axis && rows <= max_cells_per_axis && columns * rows <= most)
        {
            cells = {origin_x, origin_z, size, static_cast<u32>(columns), static_cast<u32>(rows)};
            inverse_size = 1 / size;
            break;
        }
        size *= 1.5;
    }

    // Two passes: count per cell, then file the triangles in ascending order.
    const u32 cell_count = cells.columns * cells.rows;
    std::vector<u32> fill(cell_count + 1, 0);
    auto for_each_cell = [&](u32 i, auto&& visit)
    {
        const triangle3df& t = local[i];
        const f64 r = reach[i];
        const u32 c0 = cell_of(std::min({t.pointA.X, t.pointB.X, t.pointC.X}) - r, cells.origin_x,
                               inverse_size, cells.columns);
        const u32 c1 = cell_of(std::max({t.pointA.X, t.pointB.X, t.pointC.X}) + r, cells.origin_x,
                               inverse_size, cells.columns);
        const u32 r0 = cell_of(std::min({t.pointA.Z, t.pointB.Z, t.pointC.Z}) - r, cells.origin_z,
                               inverse_size, cells.rows);
        const u32 r1 = cell_of(std::max({t.pointA.Z, t.pointB.Z, t.pointC.Z}) + r, cells.origin_z,
                               inverse_size, cells.rows);
        for (u32 row = r0; row <= r1; ++row)
            for (u32 column = c0; column <= c1; ++column)
                visit(row * cells.columns + column);
    };
    for (u32 i = 0; i < n; ++i)
        if (reach[i] > 0)
            for_each_cell(i, [&](u32 cell) { ++fill[cell + 1]; });
    for (u32 c = 0; c < cell_count; ++c)
        fill[c + 1] += fill[c];
    cell_first = fill;
    cell_triangles.resize(fill[cell_count]);
    for (u32 i = 0; i < n; ++i)
        if (reach[i] > 0)
            for_each_cell(i, [&](u32 cell) { cell_triangles[fill[cell]++] = i; });

    // Each cell's clearance: the Chebyshev distance, in cells, to the nearest
    // cell holding a triangle (0 for those), at most 255; two passes, each
    // taking the neighbours already done.
    clearance.assign(cell_count, 255);
    const u32 columns = cells.columns, rows = cells.rows;
    for (u32 c = 0; c < cell_count; ++c)
        if (cell_first[c + 1] > cell_first[c])
            clearance[c] = 0;
    auto relax = [&](u32 cell, u32 column, u32 row, int dc, int dr)
    {
        const long nc = long(column) + dc, nr = long(row) + dr;
        if (nc < 0 || nr < 0 || nc >= long(columns) || nr >= long(rows))
            return;
        const u32 near = clearance[u32(nr) * columns + u32(nc)];
        if (near + 1 < clearance[cell])
            clearance[cell] = static_cast<irr::u8>(near + 1);
    };
    for (u32 row = 0; row < rows; ++row)
        for (u32 column = 0; column < columns; ++column)
        {
            const u32 cell = row * columns + column;
            relax(cell, column, row, -1, -1);
            relax(cell, column, row, 0, -1);
            relax(cell, column, row, 1, -1);
            relax(cell, column, row, -1, 0);
        }
    for (u32 row = rows; row-- > 0;)
        for (u32 column = columns; column-- > 0;)
        {
            const u32 cell = row * columns + column;
            relax(cell, column, row, 1, 1);
            relax(cell, column, row, 0, 1);
            relax(cell, column, row, -1, 1);
            relax(cell, column, row, 1, 0);
        }
}

void CGridTriangleSelector::refresh(const matrix4* transform) const
{
    static const matrix4 identity;
    const matrix4& absolute = node ? node->getAbsoluteTransformation() : identity;
    if (frame.valid && frame.has_transform == (transform != nullptr) &&
        std::memcmp(absolute.pointer(), frame.absolute.pointer(), sizeof(f32) * 16) == 0 &&
        (!transform || std::memcmp(transform->pointer(), frame.transform.pointer(), sizeof(f32) * 16) == 0))
        return;

    frame.valid = true;
    frame.absolute = absolute;
    frame.has_transform = transform != nullptr;
    if (transform)
        frame.transform = *transform;

    // The inner selector's full list: the engine's arithmetic, in its order.
    s32 fetched = 0;
    if (plain && !world.empty())
        plain->getTriangles(world.data(), static_cast<s32>(world.size()), fetched, transform);

    // The engine's box filter inverts the node's transformation each time;
    // it is deterministic, so once per change gives the same matrix.
    frame.invertible = true;
    if (node)
        frame.invertible = absolute.getInverse(frame.inverse);
    else
        frame.inverse.makeIdentity();

    // The grid serves rays when the returned triangles are in the ray's
    // frame (no caller transform) and are the object-frame ones moved by a
    // similarity, which keeps distances in proportion.
    frame.grid_usable = false;
    const f32* m = absolute.pointer();
    const f64 rows[3][3] = {{m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}};
    auto dot = [&](int a, int b)
    {
        return rows[a][0] * rows[b][0] + rows[a][1] * rows[b][1] + rows[a][2] * rows[b][2];
    };
    const f64 k2 = (dot(0, 0) + dot(1, 1) + dot(2, 2)) / 3;
    const f64 tolerance = similarity_tolerance * k2;
    const bool similarity = k2 > 0 && std::isfinite(k2) && std::fabs(dot(0, 0) - k2) <= tolerance &&
                            std::fabs(dot(1, 1) - k2) <= tolerance &&
                            std::fabs(dot(2, 2) - k2) <= tolerance && std::fabs(dot(0, 1)) <= tolerance &&
                            std::fabs(dot(0, 2)) <= tolerance && std::fabs(dot(1, 2)) <= tolerance &&
                            m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1 && std::isfinite(m[12]) &&
                            std::isfinite(m[13]) && std::isfinite(m[14]);
    if (!transform && plain && frame.invertible && similarity && fetched == static_cast<s32>(world.size()))
    {
        // world = object * R + t with R the rows above; object = (world - t) * R^-1.
        const f64 det = rows[0][0] * (rows[1][1] * rows[2][2] - rows[1][2] * rows[2][1]) -
                        rows[0][1] * (rows[1][0] * rows[2][2] - rows[1][2] * rows[2][0]) +
                        rows[0][2] * (rows[1][0] * rows[2][1] - rows[1][1] * rows[2][0]);
        f64* inv = frame.to_object;
        inv[0] = (rows[1][1] * rows[2][2] - rows[1][2] * rows[2][1]) / det;
        inv[1] = (rows[0][2] * rows[2][1] - rows[0][1] * rows[2][2]) / det;
        inv[2] = (rows[0][1] * rows[1][2] - rows[0][2] * rows[1][1]) / det;
        inv[3] = (rows[1][2] * rows[2][0] - rows[1][0] * rows[2][2]) / det;
        inv[4] = (rows[0][0] * rows[2][2] - rows[0][2] * rows[2][0]) / det;
        inv[5] = (rows[0][2] * rows[1][0] - rows[0][0] * rows[1][2]) / det;
        inv[6] = (rows[1][0] * rows[2][1] - rows[1][1] * rows[2][0]) / det;
        inv[7] = (rows[0][1] * rows[2][0] - rows[0][0] * rows[2][1]) / det;
        inv[8] = (rows[0][0] * rows[1][1] - rows[0][1] * rows[1][0]) / det;
        inv[9] = m[12];
        inv[10] = m[13];
        inv[11] = m[14];
        frame.scale = std::sqrt(k2);
        frame.grid_usable = std::isfinite(det) && det != 0 && world_shapes_keep_reach();
        if (frame.grid_usable)
        {
            planes.resize(world.size());
            sides.resize(world.size());
            for (std::size_t i = 0; i < world.size(); ++i)
            {
                planes[i] = plane_of(world[i]);
                const world_plane& p = planes[i];
                sides[i] = {{p.normal[0], p.normal[1], p.normal[2]}, p.offset, p.normal_length};
            }
        }
    }
}

bool CGridTriangleSelector::world_shapes_keep_reach() const
{
    // The engine tests the transformed triangles, rounded to float: each must
    // still fit the allowance its object-frame shape was filed with.
    for (std::size_t i = 0; i < local.size(); ++i)
    {
        if (!(reach[i] > 0))
            continue;
        const shape s = shape_of(world[i]);
        // Half the factor: the allowance it was filed with has room to spare.
        if (!s.finite || !(s.min_sine > 0) ||
            !(0.5 * reach_factor * s.longest / s.min_sine / frame.scale <= reach[i]))
            return false;
    }
    return true;
}

bool CGridTriangleSelector::grid_serves_current_frame() const
{
    refresh(nullptr);
    return frame.grid_usable;
}

bool CGridTriangleSelector::prepare(const line3df& line, ray_query& q) const
{
    if (!finite(line.start) || !finite(line.end))
        return false;

    // The segment in the object frame, in double.
    const f64* inv = frame.to_object;
    auto to_object = [&](const vector3df& w, f64(&o)[3])
    {
        const f64 x = f64(w.X) - inv[9], y = f64(w.Y) - inv[10], z = f64(w.Z) - inv[11];
        for (int j = 0; j < 3; ++j)
            o[j] = x * inv[j] + y * inv[3 + j] + z * inv[6 + j];
    };
    to_object(line.start, q.a);
    to_object(line.end, q.b);

    // Margin (object mm) for the engine's rounding: of the hit point along
    // the ray, of the transformed triangles, and of this mapping.
    q.size = std::max({magnitude(line.start), magnitude(line.end), std::fabs(inv[9]), std::fabs(inv[10]),
                       std::fabs(inv[11])});
    const f64 object_size = std::max({std::fabs(q.a[0]), std::fabs(q.a[1]), std::fabs(q.a[2]),
                                      std::fabs(q.b[0]), std::fabs(q.b[1]), std::fabs(q.b[2])});
    q.margin = margin_factor * std::max(object_size, q.size / frame.scale) + std::numeric_limits<f32>::min();
    if (!std::isfinite(q.margin))
        return false;
    q.world_margin = q.margin * frame.scale;
    q.start[0] = line.start.X;
    q.start[1] = line.start.Y;
    q.start[2] = line.start.Z;
    q.direction[0] = f64(line.end.X) - line.start.X;
    q.direction[1] = f64(line.end.Y) - line.start.Y;
    q.direction[2] = f64(line.end.Z) - line.start.Z;
    q.length = std::sqrt(dot(q.direction, q.direction));
    q.inverse_length = 1 / q.length;
    q.stop = std::numeric_limits<f64>::infinity();

    // A new stamp for the triangles this query looks at; all are cleared
    // only when the stamps wrap round.
    if (++query == 0)
    {
        std::fill(seen.begin(), seen.end(), 0u);
        query = 1;
    }
    return true;
}

CGridTriangleSelector::world_plane CGridTriangleSelector::plane_of(const triangle3df& t)
{
    world_plane p;
    const f64 corners[3][3] = {{t.pointA.X, t.pointA.Y, t.pointA.Z},
                               {t.pointB.X, t.pointB.Y, t.pointB.Z},
                               {t.pointC.X, t.pointC.Y, t.pointC.Z}};
    const f64 e1[3] = {corners[1][0] - corners[0][0], corners[1][1] - corners[0][1],
                       corners[1][2] - corners[0][2]};
    const f64 e2[3] = {corners[2][0] - corners[0][0], corners[2][1] - corners[0][1],
                       corners[2][2] - corners[0][2]};
    cross(e1, e2, p.normal);
    p.offset = dot(p.normal, corners[0]);
    p.normal_length = std::sqrt(dot(p.normal, p.normal));
    p.inverse_normal_length = 1 / p.normal_length;
    for (int k = 0; k < 3; ++k)
    {
        // (N x edge) / (|N| |edge|): in the plane, across edge k, towards the inside.
        const f64* from = corners[k];
        const f64* to = corners[(k + 1) % 3];
        const f64 edge[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
        f64 across[3];
        cross(p.normal, edge, across);
        const f64 scale = 1 / (p.normal_length * std::sqrt(dot(edge, edge)));
        for (int j = 0; j < 3; ++j)
            p.edges[k][j] = across[j] * scale;
        p.edges[k][3] = dot(p.edges[k], from);
    }
    return p;
}

inline CGridTriangleSelector::verdict CGridTriangleSelector::classify(const ray_query& q, u32 i) const
{
    // Signed distances (times |N|) of the segment's ends from the plane,
    // from the few values kept together for this first look.
    const plane_side& p = sides[i];
    const f64 start_side = dot(p.normal, q.start) - p.offset;
    const f64 along = dot(p.normal, q.direction);
    const f64 end_side = start_side + along;
    const f64 tolerance = q.world_margin * p.normal_length;
    // Most triangles near a ray lie wholly on one side of it: the engine's
    // crossing, a margin away at most, lies beyond an end of the segment,
    // which its distance tests refuse.
    if ((start_side > tolerance && end_side > tolerance) ||
        (start_side < -tolerance && end_side < -tolerance))
        return verdict{true, std::numeric_limits<f64>::infinity(), 0};
    return classify_crossing(q, i, start_side, along);
}

CGridTriangleSelector::verdict CGridTriangleSelector::classify_crossing(const ray_query& q, u32 i,
                                                                        f64 start_side, f64 along) const
{
    constexpr f64 infinity = std::numeric_limits<f64>::infinity();
    verdict v{false, infinity, 0};
    const world_plane& p = planes[i];
    // Where the ray crosses the plane, and how far inside the triangle that
    // is. The engine's crossing moves along the plane, and along the ray, by
    // up to about 1e-7 of the magnitudes over the crossing's cosine (its
    // unit direction is rounded to float); the slack allows a hundred times
    // that.
    const f64 cosine = std::fabs(along) * p.inverse_normal_length * q.inverse_length;
    if (!(cosine >= min_cosine))
        return v;
    const f64 fraction = -start_side / along;
    const f64 x[3] = {q.start[0] + q.direction[0] * fraction, q.start[1] + q.direction[1] * fraction,
                      q.start[2] + q.direction[2] * fraction};
    const f64 size = std::max(std::max(q.size, std::fabs(x[0])), std::max(std::fabs(x[1]), std::fabs(x[2])));
    const f64 inside =
        std::min(std::min(dot(p.edges[0], x) - p.edges[0][3], dot(p.edges[1], x) - p.edges[1][3]),
                 dot(p.edges[2], x) - p.edges[2][3]);
    const f64 slack = margin_factor * size / cosine;
    // Beyond the engine's allowance outside the triangle.
    if (inside < -(f64(reach[i]) * frame.scale + slack))
    {
        v.miss = true;
        return v;
    }
    v.near_fraction = fraction - slack * q.inverse_length;
    // A sure hit: crossed at 6 degrees or more from the plane, well inside
    // the triangle and the segment; the engine's nearest hit lies no farther.
    const f64 sure_slack = sure_factor * size / cosine;
    const f64 distance = fraction * q.length;
    if (cosine >= sure_cosine && inside >= sure_slack && distance >= sure_slack &&
        distance <= q.length - sure_slack)
        v.sure_fraction = (distance + sure_slack) * q.inverse_length;
    return v;
}

template <class Visit>
void CGridTriangleSelector::walk(ray_query& q, Visit&& visit) const
{
    if (!cells.columns)
        return;
    // Walk the cells column by column along the axis on which the shadow is
    // longer (u), from the ray's start, taking in each column every cell (v)
    // that the shadow grown by margin touches: one to three cells a column.
    // Every triangle is handed to visit once; the walk ends before the first
    // column that lies wholly beyond q.stop (a fraction of the segment), which
    // visit may lower.
    const f64* a = q.a;
    const f64* b = q.b;
    const f64 margin = q.margin;
    const bool along_x = std::fabs(b[0] - a[0]) >= std::fabs(b[2] - a[2]);
    const int u = along_x ? 0 : 2, v = along_x ? 2 : 0;
    const f64 u_origin = along_x ? cells.origin_x : cells.origin_z;
    const f64 v_origin = along_x ? cells.origin_z : cells.origin_x;
    const u32 u_count = along_x ? cells.columns : cells.rows;
    const u32 v_count = along_x ? cells.rows : cells.columns;
    const f64 size = cells.cell_size;

    const f64 u_low = std::min(a[u], b[u]), u_high = std::max(a[u], b[u]);
    if (u_high + margin < u_origin || u_low - margin > u_origin + u_count * size)
        return;
    const f64 du = b[u] - a[u];
    const f64 slope = du != 0 ? (b[v] - a[v]) / du : 0;
    const bool forward = du >= 0;
    const u32 first = cell_of(u_low - margin, u_origin, inverse_size, u_count);
    const u32 last = cell_of(u_high + margin, u_origin, inverse_size, u_count);
    u32 k = forward ? first : last;
    const u32 stop = forward ? last : first;
    const u32 k_stride = along_x ? 1 : cells.columns, w_stride = along_x ? cells.columns : 1;
    const u32* const first_of_cell = cell_first.data();
    const u32* const triangles_of_cells = cell_triangles.data();
    u32* const stamps = seen.data();
    const u32 stamp = query;
    const irr::u8* const clear = clearance.data();
    const f64 a_u = a[u], a_v = a[v], v_end = v_origin + v_count * size;
    for (;;)
    {
        // The part of the segment whose u lies within margin of this column,
        // and the v it spans grown by margin.
        const f64 low = std::max(u_origin + k * size - margin, u_low);
        const f64 high = std::min(u_origin + (k + 1) * size + margin, u_high);
        const f64 v1 = a_v + (low - a_u) * slope, v2 = a_v + (high - a_u) * slope;
        const f64 v_low = std::min(v1, v2) - margin, v_high = std::max(v1, v2) + margin;
        u32 step = 1;
        if (low <= high && v_high >= v_origin && v_low <= v_end)
        {
            const u32 v_last = cell_of(v_high, v_origin, inverse_size, v_count);
            u32 clear_here = 255;
            for (u32 w = cell_of(v_low, v_origin, inverse_size, v_count); w <= v_last; ++w)
            {
                const u32 cell = w * w_stride + k * k_stride;
                clear_here = std::min<u32>(clear_here, clear[cell]);
                const u32 end = first_of_cell[cell + 1];
                for (u32 j = first_of_cell[cell]; j < end; ++j)
                {
                    const u32 i = triangles_of_cells[j];
                    if (stamps[i] == stamp)
                        continue;
                    stamps[i] = stamp;
                    visit(i);
                }
            }
            // Empty space: the column j further on spans rows at most j away
            // from these (|slope| <= 1), or j + 1 with rounding, so its cells
            // lie within j + 1 cells of one here. When every cell here is
            // that clear of triangles, such columns need no visit.
            if (clear_here >= 3)
                step = clear_here - 1;
        }
        if (k == stop)
            break;
        step = std::min(step, forward ? stop - k : k - stop);
        k = forward ? k + step : k - step;
        // A triangle filed only in the columns from here on is hit, if at
        // all, where the segment's u is past this column's near edge.
        const f64 near_edge = forward ? u_origin + k * size - margin : u_origin + (k + 1) * size + margin;
        if ((near_edge - a_u) / du > q.stop)
            break;
    }
}

s32 CGridTriangleSelector::getTriangleCount() const
{
    return plain ? plain->getTriangleCount() : 0;
}

void CGridTriangleSelector::getTriangles(triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                         const matrix4* transform) const
{
    outTriangleCount = 0;
    if (plain)
        plain->getTriangles(triangles, arraySize, outTriangleCount, transform);
}

void CGridTriangleSelector::getTriangles(triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                         const aabbox3df& box, const matrix4* transform) const
{
    outTriangleCount = 0;
    if (plain)
        plain->getTriangles(triangles, arraySize, outTriangleCount, box, transform);
}

void CGridTriangleSelector::getTriangles(triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                         const line3df& line, const matrix4* transform) const
{
    outTriangleCount = 0;
    if (!plain || arraySize <= 0)
        return;
    if (local.empty())
    {
        plain->getTriangles(triangles, arraySize, outTriangleCount, line, transform);
        return;
    }
    refresh(transform);

    // The engine's filter: the line's box taken into the object frame, then
    // every triangle not wholly on the far side of one of its faces.
    aabbox3df box(line.start);
    box.addInternalPoint(line.end);
    if (node)
    {
        if (!frame.invertible)
        {
            // The engine's box filter reads an unset matrix here (the
            // collision manager skips such nodes): all triangles stand in.
            outTriangleCount = std::min(arraySize, static_cast<s32>(world.size()));
            std::copy(world.begin(), world.begin() + outTriangleCount, triangles);
            return;
        }
        frame.inverse.transformBoxEx(box);
    }
    if (!box.intersectsWithBox(local_box))
        return;

    s32 count = 0;
    ray_query q;
    if (!frame.grid_usable || !prepare(line, q))
    {
        for (std::size_t i = 0; i < local.size() && count < arraySize; ++i)
            if (!local[i].isTotalOutsideBox(box))
                triangles[count++] = world[i];
        outTriangleCount = count;
        return;
    }

    // The triangles handed to every ray, and those near the ray that the
    // engine might hit, up to where a hit is sure; in ascending order.
    candidates.clear();
    for (u32 i : everywhere)
        if (!local[i].isTotalOutsideBox(box))
            candidates.push_back(i);
    walk(q,
         [&](u32 i)
         {
             const verdict v = classify(q, i);
             if (v.miss || local[i].isTotalOutsideBox(box))
                 return;
             candidates.push_back(i);
             q.stop = std::min(q.stop, v.sure_fraction);
         });
    std::sort(candidates.begin(), candidates.end());
    for (u32 i : candidates)
    {
        if (count == arraySize)
            break;
        triangles[count++] = world[i];
    }
    outTriangleCount = count;
}

CGridTriangleSelector::ray_answer CGridTriangleSelector::nearest_hit(const line3df& ray, vector3df& point,
                                                                     triangle3df& triangle) const
{
    // The engine's getCollisionPoint: no triangles, no hit.
    if (getTriangleCount() <= 0)
        return ray_answer::miss;
    if (local.empty())
        return ray_answer::ask_engine;
    refresh(nullptr);
    // The list it would get: that of getTriangles(line) above.
    aabbox3df box(ray.start);
    box.addInternalPoint(ray.end);
    if (node)
    {
        if (!frame.invertible)
            return ray_answer::ask_engine;
        frame.inverse.transformBoxEx(box);
    }
    if (!box.intersectsWithBox(local_box))
        return ray_answer::miss;
    ray_query q;
    if (!frame.grid_usable || !prepare(ray, q))
        return ray_answer::ask_engine;

    // Its test of each listed triangle, in its float arithmetic; of equally
    // near hits it keeps the first listed, the lowest index.
    const vector3df direction = ray.getVector().normalize();
    const f32 length_sq = ray.getLengthSQ();
    const f32 min_x = irr::core::min_(ray.start.X, ray.end.X),
              max_x = irr::core::max_(ray.start.X, ray.end.X);
    const f32 min_y = irr::core::min_(ray.start.Y, ray.end.Y),
              max_y = irr::core::max_(ray.start.Y, ray.end.Y);
    const f32 min_z = irr::core::min_(ray.start.Z, ray.end.Z),
              max_z = irr::core::max_(ray.start.Z, ray.end.Z);
    bool found = false;
    f32 nearest = 0.f;
    u32 nearest_index = 0;
    auto test = [&](u32 i)
    {
        const triangle3df& t = world[i];
        if ((min_x > t.pointA.X && min_x > t.pointB.X && min_x > t.pointC.X) ||
            (max_x < t.pointA.X && max_x < t.pointB.X && max_x < t.pointC.X) ||
            (min_y > t.pointA.Y && min_y > t.pointB.Y && min_y > t.pointC.Y) ||
            (max_y < t.pointA.Y && max_y < t.pointB.Y && max_y < t.pointC.Y) ||
            (min_z > t.pointA.Z && min_z > t.pointB.Z && min_z > t.pointC.Z) ||
            (max_z < t.pointA.Z && max_z < t.pointB.Z && max_z < t.pointC.Z))
            return;
        vector3df crossing;
        if (!t.getIntersectionWithLine(ray.start, direction, crossing))
            return;
        const f32 from_start = crossing.getDistanceFromSQ(ray.start);
        const f32 from_end = crossing.getDistanceFromSQ(ray.end);
        if (!(from_start < length_sq && from_end < length_sq))
            return;
        if (found ? from_start < nearest || (from_start == nearest && i < nearest_index)
                  : from_start < std::numeric_limits<f32>::max())
        {
            found = true;
            nearest = from_start;
            nearest_index = i;
            point = crossing;
            // A triangle hit no nearer than this one loses to it (or ties
            // with a higher index); the slack covers the rounding of the
            // distances and of where the walk files the hits.
            if (q.length > 0)
                q.stop = std::min(q.stop, (std::sqrt(f64(nearest)) * (1 + 1e-6) + q.world_margin) / q.length);
        }
    };
    for (u32 i : everywhere)
        if (!local[i].isTotalOutsideBox(box))
            test(i);
    walk(q,
         [&](u32 i)
         {
             // Hits no nearer than the nearest so far need no test.
             const verdict v = classify(q, i);
             if (v.miss || v.near_fraction > q.stop || local[i].isTotalOutsideBox(box))
                 return;
             test(i);
         });
    if (!found)
        return ray_answer::miss;
    triangle = world[nearest_index];
    return ray_answer::hit;
}

irr::scene::ISceneNode* CGridTriangleSelector::getSceneNodeForTriangle(u32 triangleIndex) const
{
    return plain ? plain->getSceneNodeForTriangle(triangleIndex) : node;
}

u32 CGridTriangleSelector::getSelectorCount() const
{
    return 1;
}

irr::scene::ITriangleSelector* CGridTriangleSelector::getSelector(u32 index)
{
    return index ? nullptr : this;
}

const irr::scene::ITriangleSelector* CGridTriangleSelector::getSelector(u32 index) const
{
    return index ? nullptr : this;
}
