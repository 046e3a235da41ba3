#include "world/Cgrid_triangle_index.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using irr::f32;
using irr::f64;
using irr::s32;
using irr::u32;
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
// How far, relative to the coordinates' magnitude, the engine's rounding may
// move a hit from the exact ray and triangles from the exact transform: float
// rounding is about 1e-7 of a magnitude; this allows a hundred times that.
constexpr f64 margin_factor = 1e-5;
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

bool finite(const vector3df& v)
{
    return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

f64 magnitude(const vector3df& v)
{
    return std::max(std::max(std::fabs(f64(v.X)), std::fabs(f64(v.Y))), std::fabs(f64(v.Z)));
}

using vector3dd = irr::core::vector3d<f64>;

// triangle3d::isOnSameSide for the first argument p1, the rest of it
// computed beforehand.
bool on_same_side(const vector3dd& p1, const Cgrid_triangle_index::cast_triangle::side& s)
{
    const vector3dd cp1 = s.b_minus_a.crossProduct(p1 - s.a);
    f64 res = cp1.dotProduct(s.across);
    if (res < 0)
    {
        // The engine's catch of floating point troubles.
        const vector3dd near = s.unit_b_minus_a.crossProduct((p1 - s.a).normalize());
        if (irr::core::iszero(near.X, f64(irr::core::ROUNDING_ERROR_f32)) &&
            irr::core::iszero(near.Y, f64(irr::core::ROUNDING_ERROR_f32)) &&
            irr::core::iszero(near.Z, f64(irr::core::ROUNDING_ERROR_f32)))
            res = 0.f;
    }
    return res >= 0.0f;
}

// triangle3d::getIntersectionWithLine(line_point, line_vector, out) with
// the triangle's part computed beforehand.
bool intersection_with_line(const Cgrid_triangle_index::cast_triangle& c, const vector3df& line_point,
                            const vector3df& line_vector, vector3df& out)
{
    // getIntersectionOfPlaneWithLine, in double.
    const vector3dd point(line_point.X, line_point.Y, line_point.Z);
    const vector3dd vector(line_vector.X, line_vector.Y, line_vector.Z);
    f64 t2;
    if (irr::core::iszero(t2 = c.normal.dotProduct(vector)))
        return false;
    const f64 t = -(c.normal.dotProduct(point) - c.offset) / t2;
    const vector3dd crossing = point + (vector * t);
    out.X = static_cast<f32>(crossing.X);
    out.Y = static_cast<f32>(crossing.Y);
    out.Z = static_cast<f32>(crossing.Z);
    // isPointInside, on the float point widened.
    const vector3dd p(out.X, out.Y, out.Z);
    return on_same_side(p, c.sides[0]) && on_same_side(p, c.sides[1]) && on_same_side(p, c.sides[2]);
}
}  // namespace

Cgrid_triangle_index::Cgrid_triangle_index(const irr::scene::IMesh* mesh,
                                           const irr::scene::ITriangleSelector* plain, f64 cell_size,
                                           const irr::scene::ISceneNode* placed_node)
    : cells_{0, 0, 1, 0, 0}
{
    // The triangles exactly as the engine's selector copies them: every mesh
    // buffer in turn, its indices read as 16-bit, and a box started at the
    // origin.
    local_box_.reset(0.f, 0.f, 0.f);
    if (plain && mesh)
    {
        engine_count_ = plain->getTriangleCount();
        u32 index_count = 0;
        for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
            index_count += mesh->getMeshBuffer(b)->getIndexCount();
        local_.reserve(index_count / 3);
        for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
        {
            const irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
            const u32 count = buffer->getIndexCount();
            const irr::u16* const indices = buffer->getIndices();
            for (u32 j = 0; j + 2 < count; j += 3)
            {
                local_.push_back(triangle3df(buffer->getPosition(indices[j]),
                                             buffer->getPosition(indices[j + 1]),
                                             buffer->getPosition(indices[j + 2])));
                local_box_.addInternalPoint(local_.back().pointA);
                local_box_.addInternalPoint(local_.back().pointB);
                local_box_.addInternalPoint(local_.back().pointC);
            }
        }
        // The engine counts whole triangles the same way; a mismatch (an
        // index count that is no multiple of 3, which the engine reads past)
        // leaves every query to the engine's selector.
        if (static_cast<s32>(local_.size()) != engine_count_)
            local_.clear();
    }
    build_grid(cell_size);
    if (placed_node && plain && !local_.empty())
        compute_frame(placement_, placed_node->getAbsoluteTransformation(), nullptr, plain, true);
}

void Cgrid_triangle_index::build_grid(f64 cell_size)
{
    const u32 n = static_cast<u32>(local_.size());
    reach_.assign(n, 0.f);
    f64 min_x = std::numeric_limits<f64>::max(), min_z = min_x;
    f64 max_x = -min_x, max_z = -min_x;
    u32 indexed = 0;
    for (u32 i = 0; i < n; ++i)
    {
        const shape s = shape_of(local_[i]);
        const f64 r = s.finite && s.min_sine >= sliver_sine ? reach_factor * s.longest / s.min_sine : 0;
        if (!(r > 0) || !std::isfinite(r))
        {
            everywhere_.push_back(i);
            continue;
        }
        reach_[i] = static_cast<f32>(r) * 1.0001f;  // rounding to float never shrinks it
        const triangle3df& t = local_[i];
        min_x = std::min(
            {min_x, f64(t.pointA.X) - reach_[i], f64(t.pointB.X) - reach_[i], f64(t.pointC.X) - reach_[i]});
        max_x = std::max(
            {max_x, f64(t.pointA.X) + reach_[i], f64(t.pointB.X) + reach_[i], f64(t.pointC.X) + reach_[i]});
        min_z = std::min(
            {min_z, f64(t.pointA.Z) - reach_[i], f64(t.pointB.Z) - reach_[i], f64(t.pointC.Z) - reach_[i]});
        max_z = std::max(
            {max_z, f64(t.pointA.Z) + reach_[i], f64(t.pointB.Z) + reach_[i], f64(t.pointC.Z) + reach_[i]});
        ++indexed;
    }
    cell_first_.assign(1, 0);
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
            cells_ = {origin_x, origin_z, size, static_cast<u32>(columns), static_cast<u32>(rows)};
            inverse_size_ = 1 / size;
            break;
        }
        size *= 1.5;
    }

    // Two passes: count per cell, then file the triangles in ascending order.
    const u32 cell_count = cells_.columns * cells_.rows;
    std::vector<u32> fill(cell_count + 1, 0);
    auto for_each_cell = [&](u32 i, auto&& visit)
    {
        const triangle3df& t = local_[i];
        const f64 r = reach_[i];
        const u32 c0 = cell_of(std::min({t.pointA.X, t.pointB.X, t.pointC.X}) - r, cells_.origin_x,
                               inverse_size_, cells_.columns);
        const u32 c1 = cell_of(std::max({t.pointA.X, t.pointB.X, t.pointC.X}) + r, cells_.origin_x,
                               inverse_size_, cells_.columns);
        const u32 r0 = cell_of(std::min({t.pointA.Z, t.pointB.Z, t.pointC.Z}) - r, cells_.origin_z,
                               inverse_size_, cells_.rows);
        const u32 r1 = cell_of(std::max({t.pointA.Z, t.pointB.Z, t.pointC.Z}) + r, cells_.origin_z,
                               inverse_size_, cells_.rows);
        for (u32 row = r0; row <= r1; ++row)
            for (u32 column = c0; column <= c1; ++column)
                visit(row * cells_.columns + column);
    };
    for (u32 i = 0; i < n; ++i)
        if (reach_[i] > 0)
            for_each_cell(i, [&](u32 cell) { ++fill[cell + 1]; });
    for (u32 c = 0; c < cell_count; ++c)
        fill[c + 1] += fill[c];
    cell_first_ = fill;
    cell_triangles_.resize(fill[cell_count]);
    for (u32 i = 0; i < n; ++i)
        if (reach_[i] > 0)
            for_each_cell(i, [&](u32 cell) { cell_triangles_[fill[cell]++] = i; });

    // Each cell's clearance: the Chebyshev distance, in cells, to the nearest
    // cell holding a triangle (0 for those), at most 255; two passes, each
    // taking the neighbours already done.
    clearance_.assign(cell_count, 255);
    const u32 columns = cells_.columns, rows = cells_.rows;
    for (u32 c = 0; c < cell_count; ++c)
        if (cell_first_[c + 1] > cell_first_[c])
            clearance_[c] = 0;
    auto relax = [&](u32 cell, u32 column, u32 row, int dc, int dr)
    {
        const long nc = long(column) + dc, nr = long(row) + dr;
        if (nc < 0 || nr < 0 || nc >= long(columns) || nr >= long(rows))
            return;
        const u32 near = clearance_[u32(nr) * columns + u32(nc)];
        if (near + 1 < clearance_[cell])
            clearance_[cell] = static_cast<irr::u8>(near + 1);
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

    // Empty runs along each way: first per row (along x) or column (along
    // z) alone, then the least of a line and its two neighbours.
    auto empty = [&](u32 column, u32 row)
    {
        return cell_first_[row * columns + column + 1] == cell_first_[row * columns + column];
    };
    for (int way = 0; way < 4; ++way)
    {
        std::vector<irr::u8> own(cell_count, 0);
        const bool along_x = way < 2, forward = way % 2 == 0;
        const u32 length = along_x ? columns : rows, lines = along_x ? rows : columns;
        for (u32 line = 0; line < lines; ++line)
        {
            u32 count = 0;  // empty cells from the one after this on
            for (u32 step = 0; step < length; ++step)
            {
                const u32 at = forward ? length - 1 - step : step;
                const u32 column = along_x ? at : line, row = along_x ? line : at;
                own[row * columns + column] = static_cast<irr::u8>(std::min<u32>(count, 255));
                count = empty(column, row) ? count + 1 : 0;
            }
        }
        std::vector<irr::u8>& run = runs_[way];
        run.assign(cell_count, 0);
        for (u32 row = 0; row < rows; ++row)
            for (u32 column = 0; column < columns; ++column)
            {
                irr::u8 least = 255;
                for (int d = -1; d <= 1; ++d)
                {
                    const long c =
                        along_x ? long(column) : std::clamp(long(column) + d, 0L, long(columns) - 1);
                    const long r = along_x ? std::clamp(long(row) + d, 0L, long(rows) - 1) : long(row);
                    least = std::min(least, own[u32(r) * columns + u32(c)]);
                }
                run[row * columns + column] = least;
            }
    }
}

void Cgrid_triangle_index::compute_frame(frame& f, const matrix4& absolute, const matrix4* transform,
                                         const irr::scene::ITriangleSelector* plain, bool has_node) const
{
    f.valid = true;
    f.absolute = absolute;
    f.has_transform = transform != nullptr;
    if (transform)
        f.transform = *transform;

    // The engine's selector's full list: its arithmetic, in its order.
    f.world.resize(local_.size());
    s32 fetched = 0;
    if (plain && !f.world.empty())
        plain->getTriangles(f.world.data(), static_cast<s32>(f.world.size()), fetched, transform);

    // The engine's box filter inverts the node's transformation each time;
    // it is deterministic, so once per change gives the same matrix.
    f.invertible = true;
    if (has_node)
        f.invertible = absolute.getInverse(f.inverse);
    else
        f.inverse.makeIdentity();
    const f32* v = f.inverse.pointer();
    f.inverse_translates = f.invertible && v[0] == 1 && v[1] == 0 && v[2] == 0 && v[4] == 0 && v[5] == 1 &&
                           v[6] == 0 && v[8] == 0 && v[9] == 0 && v[10] == 1 && std::isfinite(v[12]) &&
                           std::isfinite(v[13]) && std::isfinite(v[14]);
    f.inverse_translation = vector3df(v[12], v[13], v[14]);

    // The grid serves rays when the returned triangles are in the ray's
    // frame (no caller transform) and are the object-frame ones moved by a
    // similarity, which keeps distances in proportion.
    f.grid_usable = false;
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
    if (!transform && plain && f.invertible && similarity && fetched == static_cast<s32>(f.world.size()))
    {
        // world = object * R + t with R the rows above; object = (world - t) * R^-1.
        const f64 det = rows[0][0] * (rows[1][1] * rows[2][2] - rows[1][2] * rows[2][1]) -
                        rows[0][1] * (rows[1][0] * rows[2][2] - rows[1][2] * rows[2][0]) +
                        rows[0][2] * (rows[1][0] * rows[2][1] - rows[1][1] * rows[2][0]);
        f64* inv = f.to_object;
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
        f.scale = std::sqrt(k2);
        f.grid_usable = std::isfinite(det) && det != 0 && world_shapes_keep_reach(f);
        if (f.grid_usable)
        {
            f.planes.resize(f.world.size());
            f.sides.resize(f.world.size());
            f.casts.resize(f.world.size());
            for (std::size_t i = 0; i < f.world.size(); ++i)
            {
                f.planes[i] = plane_of(f.world[i]);
                const world_plane& p = f.planes[i];
                f.sides[i] = {{p.normal[0], p.normal[1], p.normal[2]}, p.offset, p.normal_length};
                f.casts[i] = cast_of(f.world[i]);
            }
        }
    }
}

bool Cgrid_triangle_index::world_shapes_keep_reach(const frame& f) const
{
    // The engine tests the transformed triangles, rounded to float: each must
    // still fit the allowance its object-frame shape was filed with.
    for (std::size_t i = 0; i < local_.size(); ++i)
    {
        if (!(reach_[i] > 0))
            continue;
        const shape s = shape_of(f.world[i]);
        // Half the factor: the allowance it was filed with has room to spare.
        if (!s.finite || !(s.min_sine > 0) ||
            !(0.5 * reach_factor * s.longest / s.min_sine / f.scale <= reach_[i]))
            return false;
    }
    return true;
}

Cgrid_triangle_index::world_plane Cgrid_triangle_index::plane_of(const triangle3df& t)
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

Cgrid_triangle_index::cast_triangle Cgrid_triangle_index::cast_of(const triangle3df& t)
{
    cast_triangle c;
    const vector3dd a(t.pointA.X, t.pointA.Y, t.pointA.Z);
    const vector3dd b(t.pointB.X, t.pointB.Y, t.pointB.Z);
    const vector3dd cc(t.pointC.X, t.pointC.Y, t.pointC.Z);
    // getIntersectionOfPlaneWithLine's plane.
    const irr::core::triangle3d<f64> triangle(a, b, cc);
    c.normal = triangle.getNormal().normalize();
    c.offset = triangle.pointA.dotProduct(c.normal);
    // isPointInside's three tests: (p, A, B, C), (p, B, A, C), (p, C, A, B)
    // as (p1, p2, a, b).
    const vector3dd* const tests[3][3] = {{&a, &b, &cc}, {&b, &a, &cc}, {&cc, &a, &b}};
    for (int k = 0; k < 3; ++k)
    {
        const vector3dd& p2 = *tests[k][0];
        cast_triangle::side& side = c.sides[k];
        side.a = *tests[k][1];
        side.b_minus_a = *tests[k][2] - side.a;
        side.across = side.b_minus_a.crossProduct(p2 - side.a);
        side.unit_b_minus_a = side.b_minus_a;
        side.unit_b_minus_a.normalize();
    }
    const vector3df* corners[3] = {&t.pointA, &t.pointB, &t.pointC};
    for (int j = 0; j < 3; ++j)
    {
        auto along = [j](const vector3df& v)
        {
            return j == 0 ? v.X : j == 1 ? v.Y : v.Z;
        };
        const f32 x[3] = {along(*corners[0]), along(*corners[1]), along(*corners[2])};
        if (std::isnan(x[0]) || std::isnan(x[1]) || std::isnan(x[2]))
        {
            c.low[j] = -std::numeric_limits<f32>::infinity();
            c.high[j] = std::numeric_limits<f32>::infinity();
        }
        else
        {
            c.low[j] = std::min({x[0], x[1], x[2]});
            c.high[j] = std::max({x[0], x[1], x[2]});
        }
    }
    return c;
}

bool Cgrid_triangle_index::prepare(const line3df& line, const frame& frame, query_marks& marks,
                                   ray_query& q) const
{
    if (!finite(line.start) || !finite(line.end))
        return false;
    q.in = &frame;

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
    // (Pairwise maxima: a list's std::max is a loop, and every lidar beam
    // of every frame comes here.)
    q.size = std::max(std::max(std::max(magnitude(line.start), magnitude(line.end)), std::fabs(inv[9])),
                      std::max(std::fabs(inv[10]), std::fabs(inv[11])));
    const f64 object_size =
        std::max(std::max(std::max(std::fabs(q.a[0]), std::fabs(q.a[1])), std::fabs(q.a[2])),
                 std::max(std::max(std::fabs(q.b[0]), std::fabs(q.b[1])), std::fabs(q.b[2])));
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
    if (marks.seen.size() < local_.size())
        marks.seen.resize(local_.size(), 0u);
    if (++marks.query == 0)
    {
        std::fill(marks.seen.begin(), marks.seen.end(), 0u);
        marks.query = 1;
    }
    q.seen = marks.seen.data();
    q.stamp = marks.query;
    return true;
}

Cgrid_triangle_index::verdict Cgrid_triangle_index::classify(const ray_query& q, u32 i) const
{
    // Signed distances (times |N|) of the segment's ends from the plane,
    // from the few values kept together for this first look.
    const plane_side& p = q.in->sides[i];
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

Cgrid_triangle_index::verdict Cgrid_triangle_index::classify_crossing(const ray_query& q, u32 i,
                                                                      f64 start_side, f64 along) const
{
    constexpr f64 infinity = std::numeric_limits<f64>::infinity();
    verdict v{false, infinity, 0};
    const world_plane& p = q.in->planes[i];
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
    static_assert(sure_factor == margin_factor, "one slack serves both");
    // Beyond the engine's allowance outside the triangle.
    if (inside < -(f64(reach_[i]) * q.in->scale + slack))
    {
        v.miss = true;
        return v;
    }
    v.near_fraction = fraction - slack * q.inverse_length;
    // A sure hit: crossed at 6 degrees or more from the plane, well inside
    // the triangle and the segment; the engine's nearest hit lies no farther.
    const f64 sure_slack = slack;
    const f64 distance = fraction * q.length;
    if (cosine >= sure_cosine && inside >= sure_slack && distance >= sure_slack &&
        distance <= q.length - sure_slack)
        v.sure_fraction = (distance + sure_slack) * q.inverse_length;
    return v;
}

// One ray's nearest-hit search: nearest_hit's state and its steps.
struct Cgrid_triangle_index::hit_search
{
    const Cgrid_triangle_index* index;
    const frame* in;
    line3df ray;
    irr::core::aabbox3df box;  // the ray's box in the object frame (the plain selector's filter)
    ray_query q;
    vector3df direction;
    f32 length_sq;
    f32 min_x, max_x, min_y, max_y, min_z, max_z;
    bool found = false;
    f32 nearest = 0.f;
    u32 nearest_index = 0;
    vector3df point;
    walk_state walk;

    // What can be answered before the walk: miss, ask_engine, or hit when
    // the grid walk must decide (q and the ray's values then set).
    ray_answer begin(const Cgrid_triangle_index& x, const line3df& r, const frame& f, bool has_node,
                     query_marks& marks)
    {
        index = &x;
        in = &f;
        ray = r;
        // The engine's getCollisionPoint: no triangles, no hit.
        if (x.engine_count_ <= 0)
            return ray_answer::miss;
        if (x.local_.empty())
            return ray_answer::ask_engine;
        // The list it would get: the plain selector's box filter, the line's
        // box taken into the object frame.
        box = irr::core::aabbox3df(ray.start);
        box.addInternalPoint(ray.end);
        if (has_node)
        {
            if (!f.invertible)
                return ray_answer::ask_engine;
            // transformBoxEx, by the translation alone where it comes to that
            // (frame::inverse_translates): of each corner, one of its
            // products is by 1, the others by 0.
            if (f.inverse_translates && std::isfinite(box.MinEdge.X + box.MinEdge.Y + box.MinEdge.Z +
                                                      box.MaxEdge.X + box.MaxEdge.Y + box.MaxEdge.Z))
            {
                box.MinEdge += f.inverse_translation;
                box.MaxEdge += f.inverse_translation;
            }
            else
                f.inverse.transformBoxEx(box);
        }
        if (!box.intersectsWithBox(x.local_box_))
            return ray_answer::miss;
        if (!f.grid_usable || !x.prepare(ray, f, marks, q))
            return ray_answer::ask_engine;
        direction = ray.getVector().normalize();
        length_sq = ray.getLengthSQ();
        min_x = irr::core::min_(ray.start.X, ray.end.X);
        max_x = irr::core::max_(ray.start.X, ray.end.X);
        min_y = irr::core::min_(ray.start.Y, ray.end.Y);
        max_y = irr::core::max_(ray.start.Y, ray.end.Y);
        min_z = irr::core::min_(ray.start.Z, ray.end.Z);
        max_z = irr::core::max_(ray.start.Z, ray.end.Z);
        for (u32 i : x.everywhere_)
            if (!x.local_[i].isTotalOutsideBox(box))
                test(i);
        return ray_answer::hit;
    }

    // The engine's test of one listed triangle, in its float arithmetic; of
    // equally near hits it keeps the first listed, the lowest index.
    void test(u32 i)
    {
        const cast_triangle& c = in->casts[i];
        if (min_x > c.high[0] || max_x < c.low[0] || min_y > c.high[1] || max_y < c.low[1] ||
            min_z > c.high[2] || max_z < c.low[2])
            return;
        vector3df crossing;
        if (!intersection_with_line(c, ray.start, direction, crossing))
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
    }

    // A triangle the walk hands out.
    void visit(u32 i)
    {
        // Hits no nearer than the nearest so far need no test.
        const verdict v = index->classify(q, i);
        if (v.miss || v.near_fraction > q.stop || index->local_[i].isTotalOutsideBox(box))
            return;
        test(i);
    }
};

Cgrid_triangle_index::ray_answer Cgrid_triangle_index::nearest_hit(const line3df& ray, const frame& frame,
                                                                   bool has_node, query_marks& marks,
                                                                   vector3df& point,
                                                                   triangle3df* triangle) const
{
    hit_search search;
    const ray_answer first = search.begin(*this, ray, frame, has_node, marks);
    if (first != ray_answer::hit)
        return first;
    walk(search.q, [&search](u32 i) { search.visit(i); });
    if (!search.found)
        return ray_answer::miss;
    point = search.point;
    if (triangle)
        *triangle = frame.world[search.nearest_index];
    return ray_answer::hit;
}

void Cgrid_triangle_index::nearest_hits(const line3df* rays, std::size_t count, const frame& frame,
                                        bool has_node, query_marks* marks, ray_answer* answers,
                                        vector3df* points) const
{
    // Up to four at a time: each walk is a chain of dependent steps (a
    // column's rows, its cells' clearance, the next column), and the
    // processor runs the chains of several rays side by side.
    constexpr std::size_t lanes = 4;
    for (std::size_t from = 0; from < count; from += lanes)
    {
        const std::size_t n = std::min(lanes, count - from);
        hit_search search[lanes];
        bool walking[lanes] = {};
        std::size_t busy = 0;
        for (std::size_t j = 0; j < n; ++j)
        {
            answers[from + j] = search[j].begin(*this, rays[from + j], frame, has_node, marks[from + j]);
            walking[j] = answers[from + j] == ray_answer::hit && walk_begin(search[j].q, search[j].walk);
            busy += walking[j];
        }
        while (busy > 0)
            for (std::size_t j = 0; j < n; ++j)
                if (walking[j] &&
                    !walk_column(search[j].q, search[j].walk, [&search, j](u32 i) { search[j].visit(i); }))
                {
                    walking[j] = false;
                    --busy;
                }
        for (std::size_t j = 0; j < n; ++j)
            if (answers[from + j] == ray_answer::hit)
            {
                if (search[j].found)
                    points[from + j] = search[j].point;
                else
                    answers[from + j] = ray_answer::miss;
            }
    }
}
