#include "sim/lidar_obstacle.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace irr;

lidar_obstacle body_obstacle(const core::matrix4& body)
{
    // The engine's matrices map a row vector: world = x * row 0 + y * row 1
    // + z * row 2 + row 3, so row j is the body's axis j in world.
    const f32* m = body.pointer();
    lidar_obstacle box;
    for (int j = 0; j < 3; ++j)
    {
        box.centre[j] = m[12 + j];
        for (int k = 0; k < 3; ++k)
            box.axis[j][k] = m[4 * j + k];
    }
    box.half[0] = car_body_length / 2.0;
    box.half[1] = car_body_height / 2.0;
    box.half[2] = car_body_width / 2.0;
    // A millimetre spare for the rounding of the test against it.
    box.radius =
        std::sqrt(box.half[0] * box.half[0] + box.half[1] * box.half[1] + box.half[2] * box.half[2]) + 1;
    return box;
}

namespace
{
// A beam from start: its way to its end and the way's squared length, mm.
struct beam_way
{
    double start[3];
    double way[3];
    double length_sq;
};

beam_way way_of(const core::vector3df& start, const core::vector3df& end)
{
    beam_way b{{start.X, start.Y, start.Z},
               {static_cast<double>(end.X) - start.X, static_cast<double>(end.Y) - start.Y,
                static_cast<double>(end.Z) - start.Z},
               0};
    b.length_sq = b.way[0] * b.way[0] + b.way[1] * b.way[1] + b.way[2] * b.way[2];
    return b;
}

double meets(const beam_way& beam, const lidar_obstacle& box)
{
    const double from[3] = {beam.start[0] - box.centre[0], beam.start[1] - box.centre[1],
                            beam.start[2] - box.centre[2]};
    const double* way = beam.way;
    // Most beams pass far from most cars: outside the box's sphere.
    const double along =
        beam.length_sq > 0
            ? std::clamp(-(from[0] * way[0] + from[1] * way[1] + from[2] * way[2]) / beam.length_sq, 0.0, 1.0)
            : 0.0;
    const double gap[3] = {from[0] + along * way[0], from[1] + along * way[1], from[2] + along * way[2]};
    if (gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2] > box.radius * box.radius)
        return -1;
    // Slabs in the box's own frame: the beam's start and direction along
    // each axis, and the part of the way [enter, leave] inside each slab.
    double enter = 0, leave = 1;
    for (int j = 0; j < 3; ++j)
    {
        const double* a = box.axis[j];
        const double o = from[0] * a[0] + from[1] * a[1] + from[2] * a[2];
        const double d = way[0] * a[0] + way[1] * a[1] + way[2] * a[2];
        const double h = box.half[j];
        if (d == 0)
        {
            // Parallel to the slab: inside it all along, or never.
            if (o < -h || o > h)
                return -1;
            continue;
        }
        double t0 = (-h - o) / d, t1 = (h - o) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return -1;
    }
    return enter;
}
}  // namespace

f32 nearest_obstacle_range(const core::vector3df& start, const core::vector3df& end,
                           const std::vector<lidar_obstacle>& boxes)
{
    const beam_way beam = way_of(start, end);
    double nearest = -1;
    for (const lidar_obstacle& box : boxes)
    {
        const double t = meets(beam, box);
        if (t >= 0 && (nearest < 0 || t < nearest))
            nearest = t;
    }
    if (nearest < 0)
        return -1.f;
    return static_cast<f32>(nearest * std::sqrt(beam.length_sq));
}

bool nearer_obstacle(const core::vector3df& start, const core::vector3df& end,
                     const std::vector<lidar_obstacle>* boxes, bool hit, f32& range)
{
    if (!boxes || boxes->empty())
        return false;
    const f32 body = nearest_obstacle_range(start, end, *boxes);
    if (body < 0.f || (hit && body >= range))
        return false;
    range = body;
    return true;
}
