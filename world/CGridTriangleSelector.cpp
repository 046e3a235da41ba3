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
}  // namespace

CGridTriangleSelector::CGridTriangleSelector(irr::scene::ISceneManager* smgr, irr::scene::IMesh* mesh,
                                             irr::scene::ISceneNode* node, f64 cell_size)
    : smgr(smgr), mesh(nullptr), node(node)
{
#ifdef _DEBUG
    setDebugName("CGridTriangleSelector");
#endif
    plain = mesh && smgr ? smgr->createTriangleSelector(mesh, node) : nullptr;
    index = std::make_shared<const Cgrid_triangle_index>(mesh, plain, cell_size);
    seen.assign(index->local().size(), 0);
}

CGridTriangleSelector::CGridTriangleSelector(irr::scene::ISceneManager* smgr, irr::scene::IMesh* mesh,
                                             irr::scene::ISceneNode* node,
                                             std::shared_ptr<const Cgrid_triangle_index> shared)
    : smgr(smgr), mesh(shared ? mesh : nullptr), node(node), index(std::move(shared))
{
#ifdef _DEBUG
    setDebugName("CGridTriangleSelector");
#endif
    if (!index)
        index = std::make_shared<const Cgrid_triangle_index>(nullptr, nullptr);
    if (this->mesh)
        this->mesh->grab();
    seen.assign(index->local().size(), 0);
}

CGridTriangleSelector::~CGridTriangleSelector()
{
    if (plain)
        plain->drop();
    if (mesh)
        mesh->drop();
}

irr::scene::ITriangleSelector* CGridTriangleSelector::engine_selector() const
{
    if (!plain && mesh && smgr && index->engine_count() > 0)
        plain = smgr->createTriangleSelector(mesh, node);
    return plain;
}

const CGridTriangleSelector::frame_state& CGridTriangleSelector::refresh(const matrix4* transform) const
{
    static const matrix4 identity;
    const matrix4& absolute = node ? node->getAbsoluteTransformation() : identity;
    // The frame the index was placed at: the same triangles, inverse and
    // planes as this selector would compute for it.
    const frame_state& placed = index->placement();
    if (!transform && placed.valid &&
        std::memcmp(absolute.pointer(), placed.absolute.pointer(), sizeof(f32) * 16) == 0)
        return placed;
    if (own.valid && own.has_transform == (transform != nullptr) &&
        std::memcmp(absolute.pointer(), own.absolute.pointer(), sizeof(f32) * 16) == 0 &&
        (!transform || std::memcmp(transform->pointer(), own.transform.pointer(), sizeof(f32) * 16) == 0))
        return own;
    index->compute_frame(own, absolute, transform, engine_selector(), node != nullptr);
    return own;
}

bool CGridTriangleSelector::grid_serves_current_frame() const
{
    return refresh(nullptr).grid_usable;
}

bool CGridTriangleSelector::prepare(const line3df& line, const frame_state& frame, ray_query& q) const
{
    if (!finite(line.start) || !finite(line.end))
        return false;
    q.frame = &frame;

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

inline CGridTriangleSelector::verdict CGridTriangleSelector::classify(const ray_query& q, u32 i) const
{
    // Signed distances (times |N|) of the segment's ends from the plane,
    // from the few values kept together for this first look.
    const plane_side& p = q.frame->sides[i];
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
    const world_plane& p = q.frame->planes[i];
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
    if (inside < -(f64(index->reach()[i]) * q.frame->scale + slack))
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
    const Cgrid_triangle_index& x = *index;
    const grid_cells& cells = x.cells();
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
    const f64 inverse_size = x.inverse_size();
    const u32 first = Cgrid_triangle_index::cell_of(u_low - margin, u_origin, inverse_size, u_count);
    const u32 last = Cgrid_triangle_index::cell_of(u_high + margin, u_origin, inverse_size, u_count);
    u32 k = forward ? first : last;
    const u32 stop = forward ? last : first;
    const u32 k_stride = along_x ? 1 : cells.columns, w_stride = along_x ? cells.columns : 1;
    const u32* const first_of_cell = x.cell_first().data();
    const u32* const triangles_of_cells = x.cell_triangles().data();
    u32* const stamps = seen.data();
    const u32 stamp = query;
    const irr::u8* const clear = x.clearance().data();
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
            const u32 v_last = Cgrid_triangle_index::cell_of(v_high, v_origin, inverse_size, v_count);
            u32 clear_here = 255;
            for (u32 w = Cgrid_triangle_index::cell_of(v_low, v_origin, inverse_size, v_count); w <= v_last;
                 ++w)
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
    return index->engine_count();
}

void CGridTriangleSelector::getTriangles(triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                         const matrix4* transform) const
{
    outTriangleCount = 0;
    if (const irr::scene::ITriangleSelector* engine = engine_selector())
        engine->getTriangles(triangles, arraySize, outTriangleCount, transform);
}

void CGridTriangleSelector::getTriangles(triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                         const aabbox3df& box, const matrix4* transform) const
{
    outTriangleCount = 0;
    if (const irr::scene::ITriangleSelector* engine = engine_selector())
        engine->getTriangles(triangles, arraySize, outTriangleCount, box, transform);
}

void CGridTriangleSelector::getTriangles(triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                         const line3df& line, const matrix4* transform) const
{
    outTriangleCount = 0;
    if (index->engine_count() <= 0 || arraySize <= 0)
        return;
    const std::vector<triangle3df>& local = index->local();
    if (local.empty())
    {
        if (const irr::scene::ITriangleSelector* engine = engine_selector())
            engine->getTriangles(triangles, arraySize, outTriangleCount, line, transform);
        return;
    }
    const frame_state& frame = refresh(transform);
    const std::vector<triangle3df>& world = frame.world;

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
    if (!box.intersectsWithBox(index->local_box()))
        return;

    s32 count = 0;
    ray_query q;
    if (!frame.grid_usable || !prepare(line, frame, q))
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
    for (u32 i : index->everywhere())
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
    const std::vector<triangle3df>& local = index->local();
    if (local.empty())
        return ray_answer::ask_engine;
    const frame_state& frame = refresh(nullptr);
    const std::vector<triangle3df>& world = frame.world;
    // The list it would get: that of getTriangles(line) above.
    aabbox3df box(ray.start);
    box.addInternalPoint(ray.end);
    if (node)
    {
        if (!frame.invertible)
            return ray_answer::ask_engine;
        frame.inverse.transformBoxEx(box);
    }
    if (!box.intersectsWithBox(index->local_box()))
        return ray_answer::miss;
    ray_query q;
    if (!frame.grid_usable || !prepare(ray, frame, q))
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
    for (u32 i : index->everywhere())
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
    // The engine's selector answers its node whatever the index.
    (void)triangleIndex;
    return node;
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
