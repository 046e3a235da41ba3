#include "world/car_contact.h"

#include <algorithm>
#include <cmath>

#include "world/floor_hull.h"

namespace
{
using point = Cwall_contact::point;
using footprint = car_contact::footprint;

// A convex outline of at most 8 corners in order around it, with its
// bounding box (floor_hull::hull fills it).
struct convex
{
    point corner[8];
    int count;
    double min_x, min_z, max_x, max_z;
};

bool finite(const footprint& f)
{
    for (const point& p : f)
        if (!std::isfinite(p.x) || !std::isfinite(p.z))
            return false;
    return true;
}

// Whether an edge normal of p separates p from q.
bool separated_by_edges(const convex& p, const convex& q)
{
    for (int k = 0; k < p.count && p.count > 1; ++k)
    {
        const point& a = p.corner[k];
        const point& b = p.corner[k + 1 < p.count ? k + 1 : 0];
        const double nx = a.z - b.z, nz = b.x - a.x;
        double p_lo = HUGE_VAL, p_hi = -HUGE_VAL, q_lo = HUGE_VAL, q_hi = -HUGE_VAL;
        for (int i = 0; i < p.count; ++i)
        {
            const double d = p.corner[i].x * nx + p.corner[i].z * nz;
            p_lo = std::min(p_lo, d);
            p_hi = std::max(p_hi, d);
        }
        for (int i = 0; i < q.count; ++i)
        {
            const double d = q.corner[i].x * nx + q.corner[i].z * nz;
            q_lo = std::min(q_lo, d);
            q_hi = std::max(q_hi, d);
        }
        if (p_hi < q_lo || q_hi < p_lo)
            return true;
    }
    return false;
}

// Separating axes: both outlines' edge normals, and the x and z axes (the
// boxes), which also separate points and collinear segments.
bool overlap(const convex& p, const convex& q)
{
    if (p.max_x < q.min_x || q.max_x < p.min_x || p.max_z < q.min_z || q.max_z < p.min_z)
        return false;
    return !separated_by_edges(p, q) && !separated_by_edges(q, p);
}

point centre_of(const footprint& f)
{
    point c{0, 0};
    for (const point& p : f)
        c = {c.x + p.x / 4, c.z + p.z / 4};
    return c;
}

// A car's way through the frame: its centre at the start and the end, its
// corners about the start centre, and its turn (radians, the smaller angle;
// worked out by turn_of only for cars that come near each other).
struct way
{
    point from, to;
    point arm[4];
    footprint after;
    double reach;  // the farthest corner from the centre, at either end, mm
    double turn = 0;
};

way way_of(const footprint& before, const footprint& after)
{
    way w;
    w.from = centre_of(before);
    w.to = centre_of(after);
    w.after = after;
    double reach_sq = 0;
    for (int k = 0; k < 4; ++k)
    {
        w.arm[k] = {before[k].x - w.from.x, before[k].z - w.from.z};
        const double bx = after[k].x - w.to.x, bz = after[k].z - w.to.z;
        reach_sq = std::max({reach_sq, w.arm[k].x * w.arm[k].x + w.arm[k].z * w.arm[k].z, bx * bx + bz * bz});
    }
    w.reach = std::sqrt(reach_sq);
    return w;
}

// The rotation that best maps the start's corners about their centre onto
// the end's (exact for a rigid outline).
void turn_of(way& w)
{
    double sum_cross = 0, sum_dot = 0;
    for (int k = 0; k < 4; ++k)
    {
        const double bx = w.after[k].x - w.to.x, bz = w.after[k].z - w.to.z;
        sum_cross += w.arm[k].x * bz - w.arm[k].z * bx;
        sum_dot += w.arm[k].x * bx + w.arm[k].z * bz;
    }
    w.turn = std::atan2(sum_cross, sum_dot);
}

// The outline at fraction t of the way; the end is the after outline itself.
void outline_at(const way& w, int step, int steps, point* out)
{
    if (step == steps)
    {
        std::copy(w.after.begin(), w.after.end(), out);
        return;
    }
    const double t = static_cast<double>(step) / steps;
    const double c = std::cos(w.turn * t), s = std::sin(w.turn * t);
    const point centre{w.from.x + (w.to.x - w.from.x) * t, w.from.z + (w.to.z - w.from.z) * t};
    for (int k = 0; k < 4; ++k)
        out[k] = {centre.x + c * w.arm[k].x - s * w.arm[k].z, centre.z + s * w.arm[k].x + c * w.arm[k].z};
}

// The least distance over the frame between the two centres, which move
// straight and evenly, squared, mm^2.
double closest_centres_sq(const way& a, const way& b)
{
    const double rx = b.from.x - a.from.x, rz = b.from.z - a.from.z;
    const double vx = (b.to.x - b.from.x) - (a.to.x - a.from.x);
    const double vz = (b.to.z - b.from.z) - (a.to.z - a.from.z);
    const double vv = vx * vx + vz * vz;
    const double t = vv > 0 ? std::clamp(-(rx * vx + rz * vz) / vv, 0.0, 1.0) : 0.0;
    const double dx = rx + t * vx, dz = rz + t * vz;
    return dx * dx + dz * dz;
}
}  // namespace

bool car_contact::touch(const footprint& a, const footprint& b)
{
    if (!finite(a) || !finite(b))
        return false;
    convex p, q;
    floor_hull::hull(a.data(), 4, p);
    floor_hull::hull(b.data(), 4, q);
    return overlap(p, q);
}

double car_contact::clearance(const footprint& a, const footprint& b)
{
    if (touch(a, b))
        return 0;
    // Apart, the nearest points of two convex outlines are a corner of one
    // and a point on an edge of the other.
    const auto corner_to_edges = [](const footprint& corners, const footprint& edges)
    {
        double nearest = HUGE_VAL;
        for (const point& p : corners)
            for (int k = 0; k < 4; ++k)
            {
                const point& e0 = edges[k];
                const point& e1 = edges[(k + 1) % 4];
                const double ex = e1.x - e0.x, ez = e1.z - e0.z;
                const double ee = ex * ex + ez * ez;
                const double t =
                    ee > 0 ? std::clamp(((p.x - e0.x) * ex + (p.z - e0.z) * ez) / ee, 0.0, 1.0) : 0.0;
                nearest = std::min(nearest, std::hypot(p.x - e0.x - t * ex, p.z - e0.z - t * ez));
            }
        return nearest;
    };
    return std::min(corner_to_edges(a, b), corner_to_edges(b, a));
}

bool car_contact::touch_between(const footprint& a_before, const footprint& a_after,
                                const footprint& b_before, const footprint& b_after)
{
    if (!finite(a_before) || !finite(a_after) || !finite(b_before) || !finite(b_after))
        return false;
    way a = way_of(a_before, a_after);
    way b = way_of(b_before, b_after);
    // Most pairs are far apart: no corner of one can reach the other (a
    // millimetre spare for the rounding of the outlines in between).
    const double near = a.reach + b.reach + 1;
    if (closest_centres_sq(a, b) > near * near)
        return false;
    turn_of(a);
    turn_of(b);

    const double turn = std::max(std::fabs(a.turn), std::fabs(b.turn));
    const int steps = std::max(1, static_cast<int>(std::ceil(turn / max_step_turn)));
    point a_ends[8], b_ends[8];
    outline_at(a, 0, steps, a_ends);
    outline_at(b, 0, steps, b_ends);
    for (int s = 0; s < steps; ++s)
    {
        outline_at(a, s + 1, steps, a_ends + 4);
        outline_at(b, s + 1, steps, b_ends + 4);
        // Seen from the first car's centre: its move in this step taken off
        // both ends.
        const double dx = (a.to.x - a.from.x) / steps, dz = (a.to.z - a.from.z) / steps;
        point a_seen[8], b_seen[8];
        for (int k = 0; k < 4; ++k)
        {
            a_seen[k] = a_ends[k];
            b_seen[k] = b_ends[k];
            a_seen[4 + k] = {a_ends[4 + k].x - dx, a_ends[4 + k].z - dz};
            b_seen[4 + k] = {b_ends[4 + k].x - dx, b_ends[4 + k].z - dz};
        }
        convex p, q;
        floor_hull::hull(a_seen, 8, p);
        floor_hull::hull(b_seen, 8, q);
        if (overlap(p, q))
            return true;
        std::copy(a_ends + 4, a_ends + 8, a_ends);
        std::copy(b_ends + 4, b_ends + 8, b_ends);
    }
    return false;
}
