#include "world/Cray_target.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

using irr::f32;
using irr::u32;
using irr::core::line3df;
using irr::core::triangle3df;
using irr::core::vector3df;

namespace
{
// The grid walk's marks, a few sets per thread (one per ray cast at once):
// a cast's result never depends on them, only its speed (each triangle is
// looked at once).
constexpr std::size_t mark_sets = 4;
Cgrid_triangle_index::query_marks* thread_marks()
{
    thread_local Cgrid_triangle_index::query_marks marks[mark_sets];
    return marks;
}
}  // namespace

Cray_target::Cray_target(const Cgrid_triangle_index& index, const irr::core::aabbox3df& box)
    : grid(index), node_box(box)
{
    // A segment with both ends inside the box by a millimetre (or 1e-4 of
    // the coordinates' magnitude, were that more) lies inside it, its
    // middle is within the box's extent less that much on every axis, and
    // each of the engine's six comparisons in intersectsWithLine then passes
    // by that margin times quantities that bound the float rounding's share
    // of it (some 1e-7 of the same quantities): the engine surely says yes.
    // The lidars' rays against the border, which holds the whole track, are
    // such. (A margin that leaves nothing inside leaves the box empty.)
    const f32 size = std::max({std::fabs(box.MinEdge.X), std::fabs(box.MinEdge.Y), std::fabs(box.MinEdge.Z),
                               std::fabs(box.MaxEdge.X), std::fabs(box.MaxEdge.Y), std::fabs(box.MaxEdge.Z)});
    const f32 margin = std::max(1.f, 1e-4f * size);
    inner.MinEdge = box.MinEdge + vector3df(margin, margin, margin);
    inner.MaxEdge = box.MaxEdge - vector3df(margin, margin, margin);
}

bool Cray_target::nearest_hit(const line3df& ray, vector3df& point) const
{
    // The collision manager's walk for one node: skipped when its
    // transformation has no inverse, then the box in the object frame, in
    // the engine's float arithmetic.
    const Cgrid_triangle_index::frame& placed = grid.placement();
    if (!placed.invertible)
        return false;
    line3df line(ray);
    placed.inverse.transformVect(line.start);
    placed.inverse.transformVect(line.end);
    if (!well_inside(line) && !node_box.intersectsWithLine(line))
        return false;
    vector3df hit;
    bool found;
    switch (grid.nearest_hit(ray, placed, true, thread_marks()[0], hit, nullptr))
    {
    case Cgrid_triangle_index::ray_answer::hit:
        found = true;
        break;
    case Cgrid_triangle_index::ray_answer::miss:
        found = false;
        break;
    default:
        found = every_triangle(ray, hit);
        break;
    }
    // The manager keeps a hit only nearer than FLT_MAX (squared, in float).
    if (!found || !((hit - ray.start).getLengthSQ() < FLT_MAX))
        return false;
    point = hit;
    return true;
}

void Cray_target::nearest_hits(const line3df* rays, std::size_t count, bool* hits, vector3df* points) const
{
    const Cgrid_triangle_index::frame& placed = grid.placement();
    for (std::size_t from = 0; from < count; from += mark_sets)
    {
        const std::size_t n = std::min(mark_sets, count - from);
        // The box test of each, then the walks of those it lets through
        // together.
        line3df through[mark_sets];
        std::size_t of[mark_sets];
        std::size_t walking = 0;
        for (std::size_t j = 0; j < n; ++j)
        {
            hits[from + j] = false;
            const line3df& ray = rays[from + j];
            if (!placed.invertible)
                continue;
            line3df line(ray);
            placed.inverse.transformVect(line.start);
            placed.inverse.transformVect(line.end);
            if (!well_inside(line) && !node_box.intersectsWithLine(line))
                continue;
            through[walking] = ray;
            of[walking++] = from + j;
        }
        Cgrid_triangle_index::ray_answer answers[mark_sets];
        vector3df found[mark_sets];
        grid.nearest_hits(through, walking, placed, true, thread_marks(), answers, found);
        for (std::size_t j = 0; j < walking; ++j)
        {
            bool hit = answers[j] == Cgrid_triangle_index::ray_answer::hit;
            if (answers[j] == Cgrid_triangle_index::ray_answer::ask_engine)
                hit = every_triangle(through[j], found[j]);
            // The manager keeps a hit only nearer than FLT_MAX (squared, in float).
            if (hit && (found[j] - through[j].start).getLengthSQ() < FLT_MAX)
            {
                hits[of[j]] = true;
                points[of[j]] = found[j];
            }
        }
    }
}

bool Cray_target::well_inside(const line3df& line) const
{
    auto inside = [this](const vector3df& p)
    {
        return p.X >= inner.MinEdge.X && p.X <= inner.MaxEdge.X && p.Y >= inner.MinEdge.Y &&
               p.Y <= inner.MaxEdge.Y && p.Z >= inner.MinEdge.Z && p.Z <= inner.MaxEdge.Z;
    };
    return inside(line.start) && inside(line.end);
}

bool Cray_target::every_triangle(const line3df& ray, vector3df& point) const
{
    const Cgrid_triangle_index::frame& placed = grid.placement();
    const std::vector<triangle3df>& local = grid.local();
    const std::vector<triangle3df>& world = placed.world;
    if (grid.engine_count() <= 0 || local.size() != world.size())
        return false;
    // The plain selector's list: the line's box in the object frame.
    irr::core::aabbox3df box(ray.start);
    box.addInternalPoint(ray.end);
    placed.inverse.transformBoxEx(box);
    if (!box.intersectsWithBox(grid.local_box()))
        return false;
    // getCollisionPoint over it.
    const vector3df direction = ray.getVector().normalize();
    f32 nearest = FLT_MAX;
    bool found = false;
    const f32 length_sq = ray.getLengthSQ();
    const f32 min_x = irr::core::min_(ray.start.X, ray.end.X),
              max_x = irr::core::max_(ray.start.X, ray.end.X);
    const f32 min_y = irr::core::min_(ray.start.Y, ray.end.Y),
              max_y = irr::core::max_(ray.start.Y, ray.end.Y);
    const f32 min_z = irr::core::min_(ray.start.Z, ray.end.Z),
              max_z = irr::core::max_(ray.start.Z, ray.end.Z);
    for (std::size_t i = 0; i < local.size(); ++i)
    {
        if (local[i].isTotalOutsideBox(box))
            continue;
        const triangle3df& t = world[i];
        if ((min_x > t.pointA.X && min_x > t.pointB.X && min_x > t.pointC.X) ||
            (max_x < t.pointA.X && max_x < t.pointB.X && max_x < t.pointC.X) ||
            (min_y > t.pointA.Y && min_y > t.pointB.Y && min_y > t.pointC.Y) ||
            (max_y < t.pointA.Y && max_y < t.pointB.Y && max_y < t.pointC.Y) ||
            (min_z > t.pointA.Z && min_z > t.pointB.Z && min_z > t.pointC.Z) ||
            (max_z < t.pointA.Z && max_z < t.pointB.Z && max_z < t.pointC.Z))
            continue;
        vector3df crossing;
        if (!t.getIntersectionWithLine(ray.start, direction, crossing))
            continue;
        const f32 from_start = crossing.getDistanceFromSQ(ray.start);
        const f32 from_end = crossing.getDistanceFromSQ(ray.end);
        if (from_start < length_sq && from_end < length_sq && from_start < nearest)
        {
            nearest = from_start;
            point = crossing;
            found = true;
        }
    }
    return found;
}
