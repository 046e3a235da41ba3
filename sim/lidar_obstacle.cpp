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
    return box;
}

double beam_meets_obstacle(const core::vector3df& start, const core::vector3df& end,
                           const lidar_obstacle& box)
{
    // Slabs in the box's own frame: the beam's start and direction along
    // each axis, and the part of the way [enter, leave] inside each slab.
    const double from[3] = {start.X - box.centre[0], start.Y - box.centre[1], start.Z - box.centre[2]};
    const double way[3] = {static_cast<double>(end.X) - start.X, static_cast<double>(end.Y) - start.Y,
                           static_cast<double>(end.Z) - start.Z};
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

f32 nearest_obstacle_range(const core::vector3df& start, const core::vector3df& end,
                           const std::vector<lidar_obstacle>& boxes)
{
    double nearest = -1;
    for (const lidar_obstacle& box : boxes)
    {
        const double t = beam_meets_obstacle(start, end, box);
        if (t >= 0 && (nearest < 0 || t < nearest))
            nearest = t;
    }
    if (nearest < 0)
        return -1.f;
    const double dx = static_cast<double>(end.X) - start.X, dy = static_cast<double>(end.Y) - start.Y,
                 dz = static_cast<double>(end.Z) - start.Z;
    return static_cast<f32>(nearest * std::sqrt(dx * dx + dy * dy + dz * dz));
}
