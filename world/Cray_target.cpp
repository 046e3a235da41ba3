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
    // The margin of the box tests that stand in for the engine's
    // (well_inside, well_outside): a millimetre, or 1e-4 of the box's
    // coordinates' magnitude were that more.
    const f32 size = std::max(std::max(std::max(std::fabs(box.MinEdge.X), std::fabs(box.MinEdge.Y)),
                                       std::max(std::fabs(box.MinEdge.Z), std::fabs(box.MaxEdge.X))),
                              std::max(std::fabs(box.MaxEdge.Y), std::fabs(box.MaxEdge.Z)));
    margin = std::max(1.f, 1e-4f * size);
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
    placed.inverse_transform(line.start);
    placed.inverse_transform(line.end);
    if (!through_box(line))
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
            placed.inverse_transform(line.start);
            placed.inverse_transform(line.end);
            if (!through_box(line))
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

namespace
{
// The largest magnitude of a segment's coordinates; not a number when one
// is not finite.
f32 magnitude(const line3df& line)
{
    const vector3df& a = line.start;
    const vector3df& b = line.end;
    if (!std::isfinite(a.X + a.Y + a.Z + b.X + b.Y + b.Z))
        return std::numeric_limits<f32>::quiet_NaN();
    return std::max(
        std::max(std::max(std::fabs(a.X), std::fabs(a.Y)), std::max(std::fabs(a.Z), std::fabs(b.X))),
        std::max(std::fabs(b.Y), std::fabs(b.Z)));
}
}  // namespace

bool Cray_target::through_box(const line3df& line) const
{
    // The margin: a millimetre, or 1e-4 of the box's or the segment's
    // magnitudes were that more. A segment with an end not finite gets the
    // engine's own test (its comparisons with a NaN all fail, which lets
    // such a segment through).
    const f32 size = magnitude(line);
    if (size == size)
    {
        const f32 m = std::max(margin, 1e-4f * size);
        if (well_inside(line, m))
            return true;
        if (well_outside(line, m))
            return false;
    }
    return node_box.intersectsWithLine(line);
}

bool Cray_target::well_inside(const line3df& line, f32 m) const
{
    // aabbox3d::intersectsWithLine is a separating-axis test of the box and
    // the segment (its middle M, unit direction v, half length h) against
    // the box's centre C and half extent e. With an end P inside the box by
    // m on every axis: on a face axis, |C - M| <= |C - P| + h |v| <= e - m +
    // h |v|; on an axis across v, (C - M) x v = (C - P) x v, whose
    // components are at most e's less m times the two components of v that
    // they are made of. So each of the six comparisons passes by m (times
    // those components of v); the float rounding of M, v, h and the
    // products moves each side by some 1e-6 of the box's and the segment's
    // magnitudes (times the same components) at most, which m (1e-4 of
    // them) covers: the engine surely says yes. A lidar's beam starts
    // inside the border, which holds the whole track, and often ends beyond
    // it.
    const vector3df& low = node_box.MinEdge;
    const vector3df& high = node_box.MaxEdge;
    auto inside = [&](const vector3df& p)
    {
        return p.X >= low.X + m && p.X <= high.X - m && p.Y >= low.Y + m && p.Y <= high.Y - m &&
               p.Z >= low.Z + m && p.Z <= high.Z - m;
    };
    return inside(line.start) || inside(line.end);
}

bool Cray_target::well_outside(const line3df& line, f32 m) const
{
    // The engine's first three comparisons set |C - M| on a face axis
    // against e + h |v| there: with both ends beyond one face by m, the
    // first exceeds the second by m exactly, and the rounding (as in
    // well_inside) is far inside m: the engine surely says no.
    const vector3df& a = line.start;
    const vector3df& b = line.end;
    const vector3df& low = node_box.MinEdge;
    const vector3df& high = node_box.MaxEdge;
    return (a.X < low.X - m && b.X < low.X - m) || (a.X > high.X + m && b.X > high.X + m) ||
           (a.Y < low.Y - m && b.Y < low.Y - m) || (a.Y > high.Y + m && b.Y > high.Y + m) ||
           (a.Z < low.Z - m && b.Z < low.Z - m) || (a.Z > high.Z + m && b.Z > high.Z + m);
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
