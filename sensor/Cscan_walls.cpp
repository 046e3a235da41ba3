#include "sensor/Cscan_walls.h"

#include <algorithm>
#include <cmath>
#include <limits>

using irr::core::triangle3df;
using irr::core::vector3df;

bool cut_triangle(const triangle3df& t, double height, Cscan_walls::segment& out)
{
    const vector3df* p[3] = {&t.pointA, &t.pointB, &t.pointC};
    double s[3];
    for (int i = 0; i < 3; ++i)
    {
        if (!std::isfinite(p[i]->X) || !std::isfinite(p[i]->Y) || !std::isfinite(p[i]->Z))
            return false;
        s[i] = double(p[i]->Y) - height;
    }
    // The points where the plane meets the triangle's outline: corners on it
    // and strict crossings of its edges.
    double x[3], z[3];
    int n = 0;
    for (int i = 0; i < 3; ++i)
    {
        const int j = (i + 1) % 3;
        if (s[i] == 0)
        {
            x[n] = p[i]->X;
            z[n] = p[i]->Z;
            ++n;
        }
        if ((s[i] < 0 && s[j] > 0) || (s[i] > 0 && s[j] < 0))
        {
            const double k = s[i] / (s[i] - s[j]);
            x[n] = double(p[i]->X) + k * (double(p[j]->X) - p[i]->X);
            z[n] = double(p[i]->Z) + k * (double(p[j]->Z) - p[i]->Z);
            ++n;
        }
        if (n == 3)
            return false;  // all three corners on the plane
    }
    if (n != 2 || (x[0] == x[1] && z[0] == z[1]))
        return false;
    // The normal's floor part gives the side the segment is seen from.
    const double ux = double(t.pointB.X) - t.pointA.X, uy = double(t.pointB.Y) - t.pointA.Y,
                 uz = double(t.pointB.Z) - t.pointA.Z;
    const double vx = double(t.pointC.X) - t.pointA.X, vy = double(t.pointC.Y) - t.pointA.Y,
                 vz = double(t.pointC.Z) - t.pointA.Z;
    const double nx = uy * vz - uz * vy, nz = ux * vy - uy * vx;
    const double ex = x[1] - x[0], ez = z[1] - z[0];
    if (ex * nz - ez * nx >= 0)
        out = {x[0], z[0], x[1], z[1]};
    else
        out = {x[1], z[1], x[0], z[0]};
    return true;
}

namespace
{
// How near two ends must be to join, and the shared end to the joined
// segment, mm.
constexpr double join_tolerance_mm = 1e-6;

// Joins segments that continue one another on one line, seen from the same
// side: the two triangles of a wall's quad cut into two halves of one
// segment. Joined only where the shared end lies within join_tolerance_mm of
// the joined segment, so the walls keep their shape to that.
void join_collinear(std::vector<Cscan_walls::segment>& s)
{
    const std::size_t n = s.size();
    std::vector<std::uint32_t> by_start(n);
    for (std::size_t i = 0; i < n; ++i)
        by_start[i] = static_cast<std::uint32_t>(i);
    std::sort(by_start.begin(), by_start.end(),
              [&](std::uint32_t a, std::uint32_t b)
              { return s[a].ax < s[b].ax || (s[a].ax == s[b].ax && s[a].az < s[b].az); });
    std::vector<char> gone(n, 0);
    for (std::size_t i = 0; i < n; ++i)
    {
        if (gone[i])
            continue;
        for (bool joined = true; joined;)
        {
            joined = false;
            auto first = std::lower_bound(by_start.begin(), by_start.end(), s[i].bx - join_tolerance_mm,
                                          [&](std::uint32_t k, double x) { return s[k].ax < x; });
            for (auto it = first; it != by_start.end() && s[*it].ax <= s[i].bx + join_tolerance_mm; ++it)
            {
                const std::uint32_t j = *it;
                if (j == i || gone[j] || std::fabs(s[j].az - s[i].bz) > join_tolerance_mm)
                    continue;
                const double ex = s[j].bx - s[i].ax, ez = s[j].bz - s[i].az;
                const double length = std::sqrt(ex * ex + ez * ez);
                const double qx = s[i].bx - s[i].ax, qz = s[i].bz - s[i].az;
                // The shared end on the joined line, between its ends.
                if (length == 0 || std::fabs(ex * qz - ez * qx) > join_tolerance_mm * length ||
                    ex * qx + ez * qz <= 0 || ex * (s[j].bx - s[i].bx) + ez * (s[j].bz - s[i].bz) <= 0)
                    continue;
                s[i].bx = s[j].bx;
                s[i].bz = s[j].bz;
                gone[j] = 1;
                joined = true;
                break;
            }
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!gone[i])
            s[kept++] = s[i];
    s.resize(kept);
}
}  // namespace

Cscan_walls::Cscan_walls(const std::vector<triangle3df>& triangles, double height_mm) : height_(height_mm)
{
    std::vector<segment> cut;
    cut.reserve(triangles.size());
    double min_x = std::numeric_limits<double>::max(), min_z = min_x, max_x = -min_x, max_z = -min_x;
    for (const triangle3df& t : triangles)
    {
        segment s;
        if (cut_triangle(t, height_mm, s))
            cut.push_back(s);
    }
    join_collinear(cut);
    for (const segment& s : cut)
    {
        const double mx = 0.5 * (s.ax + s.bx), mz = 0.5 * (s.az + s.bz);
        min_x = std::min(min_x, mx);
        max_x = std::max(max_x, mx);
        min_z = std::min(min_z, mz);
        max_z = std::max(max_z, mz);
    }
    if (cut.empty())
        return;
    // Each segment in the cell of its middle; the cells' boxes hold the whole
    // segments, so that a scan's range test against a box is exact.
    const double size = cell_size_mm;
    const double origin_x = std::floor(min_x / size) * size, origin_z = std::floor(min_z / size) * size;
    const std::size_t columns = static_cast<std::size_t>((max_x - origin_x) / size) + 1;
    const std::size_t rows = static_cast<std::size_t>((max_z - origin_z) / size) + 1;
    std::vector<std::uint32_t> cell_of(cut.size());
    std::vector<std::uint32_t> count(columns * rows + 1, 0);
    for (std::size_t i = 0; i < cut.size(); ++i)
    {
        const segment& s = cut[i];
        const std::size_t c =
            std::min(columns - 1, static_cast<std::size_t>((0.5 * (s.ax + s.bx) - origin_x) / size));
        const std::size_t r =
            std::min(rows - 1, static_cast<std::size_t>((0.5 * (s.az + s.bz) - origin_z) / size));
        cell_of[i] = static_cast<std::uint32_t>(r * columns + c);
        ++count[cell_of[i] + 1];
    }
    for (std::size_t k = 1; k < count.size(); ++k)
        count[k] += count[k - 1];
    segments_.resize(cut.size());
    std::vector<std::uint32_t> fill(count.begin(), count.end() - 1);
    for (std::size_t i = 0; i < cut.size(); ++i)
        segments_[fill[cell_of[i]]++] = cut[i];
    grid_.origin_x = origin_x;
    grid_.origin_z = origin_z;
    grid_.columns = static_cast<std::uint32_t>(columns);
    grid_.rows = static_cast<std::uint32_t>(rows);
    grid_.index.assign(columns * rows, -1);
    for (std::size_t k = 0; k + 1 < count.size(); ++k)
    {
        if (count[k] == count[k + 1])
            continue;
        cell c{count[k],
               count[k + 1],
               std::numeric_limits<double>::max(),
               std::numeric_limits<double>::max(),
               -std::numeric_limits<double>::max(),
               -std::numeric_limits<double>::max(),
               static_cast<std::uint32_t>(k % columns),
               static_cast<std::uint32_t>(k / columns)};
        for (std::uint32_t i = c.first; i < c.end; ++i)
        {
            const segment& s = segments_[i];
            c.min_x = std::min({c.min_x, s.ax, s.bx});
            c.max_x = std::max({c.max_x, s.ax, s.bx});
            c.min_z = std::min({c.min_z, s.az, s.bz});
            c.max_z = std::max({c.max_z, s.az, s.bz});
        }
        grid_.index[k] = static_cast<std::int32_t>(cells_.size());
        cells_.push_back(c);
    }
}
