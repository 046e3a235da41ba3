#ifndef REDEZE_WORLD_FLOOR_HULL_H
#define REDEZE_WORLD_FLOOR_HULL_H

#include <algorithm>

#include "world/Cwall_contact.h"

// Convex outlines on the floor plane (world frame, x and z in mm), shared by
// the wall contact and the cars' contact with each other.
namespace floor_hull
{
using point = Cwall_contact::point;

// > 0 when o -> a -> b turns counter-clockwise (x right, z up).
inline double cross(const point& o, const point& a, const point& b)
{
    return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
}

// Convex hull of up to 8 points (monotone chain) into out's corner[],
// count and bounding box (min_x, min_z, max_x, max_z), corners in order,
// without repeated or collinear corners: 1 corner for a point, 2 for a
// segment.
template <class Convex>
void hull(const point* in, int n, Convex& out)
{
    // Sorted by x, then z: by insertion, as there are at most 8 (points
    // that compare equal are equal, so any sort gives the same list).
    point p[8];
    for (int i = 0; i < n; ++i)
    {
        int j = i;
        for (; j > 0 && (in[i].x < p[j - 1].x || (in[i].x == p[j - 1].x && in[i].z < p[j - 1].z)); --j)
            p[j] = p[j - 1];
        p[j] = in[i];
    }
    point h[16]{};
    int k = 0;
    for (int i = 0; i < n; ++i)
    {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    for (int i = n - 2, lower = k + 1; i >= 0; --i)
    {
        while (k >= lower && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    // The chain ends where it began; all points equal leaves just that point.
    int count = k > 1 ? k - 1 : 1;
    if (count == 2 && h[0].x == h[1].x && h[0].z == h[1].z)
        count = 1;
    out.count = count;
    out.min_x = out.max_x = h[0].x;
    out.min_z = out.max_z = h[0].z;
    for (int i = 0; i < count; ++i)
    {
        out.corner[i] = h[i];
        out.min_x = std::min(out.min_x, h[i].x);
        out.max_x = std::max(out.max_x, h[i].x);
        out.min_z = std::min(out.min_z, h[i].z);
        out.max_z = std::max(out.max_z, h[i].z);
    }
}
}  // namespace floor_hull

#endif
