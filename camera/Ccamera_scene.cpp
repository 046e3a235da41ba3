#include "camera/Ccamera_scene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace
{
// Within these the joined polygons are the same surface: corners off the
// other's plane, corners off the line of their neighbours, mm.
constexpr double plane_tolerance_mm = 0.01;
constexpr double line_tolerance_mm = 0.01;

struct corner
{
    double x, y, z;
    bool operator<(const corner& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
    bool operator==(const corner& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct face
{
    std::vector<corner> corners;
    double normal[3];
    double offset;
    int piece;
    bool alive = true;
};

// (B - A) x (C - A): towards the side the face is seen from.
void cross_normal(const corner& a, const corner& b, const corner& c, double n[3])
{
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    n[0] = uy * vz - uz * vy;
    n[1] = uz * vx - ux * vz;
    n[2] = ux * vy - uy * vx;
}

// Drops corners that lie on the line of their neighbours; false when the
// polygon is not convex about normal (or has fewer than three corners left).
bool tidy_convex(std::vector<corner>& c, const double n[3])
{
    for (bool dropped = true; dropped && c.size() >= 3;)
    {
        dropped = false;
        for (std::size_t i = 0; i < c.size(); ++i)
        {
            const corner &a = c[(i + c.size() - 1) % c.size()], &b = c[i], &d = c[(i + 1) % c.size()];
            const double ex = d.x - a.x, ey = d.y - a.y, ez = d.z - a.z;
            const double length = std::sqrt(ex * ex + ey * ey + ez * ez);
            const double wx = b.x - a.x, wy = b.y - a.y, wz = b.z - a.z;
            const double cx = wy * ez - wz * ey, cy = wz * ex - wx * ez, cz = wx * ey - wy * ex;
            if (length == 0 || std::sqrt(cx * cx + cy * cy + cz * cz) <= line_tolerance_mm * length)
            {
                c.erase(c.begin() + static_cast<long>(i));
                dropped = true;
                break;
            }
        }
    }
    if (c.size() < 3)
        return false;
    for (std::size_t i = 0; i < c.size(); ++i)
    {
        double t[3];
        cross_normal(c[(i + c.size() - 1) % c.size()], c[i], c[(i + 1) % c.size()], t);
        if (t[0] * n[0] + t[1] * n[1] + t[2] * n[2] < 0)
            return false;
    }
    return true;
}

// Joins coplanar neighbours of the same piece that share an edge, while the
// union stays a convex polygon of at most max_corners corners.
void join_faces(std::vector<face>& faces)
{
    for (bool joined = true; joined;)
    {
        joined = false;
        // Directed edges: corner a then b in a face's order.
        std::map<std::pair<corner, corner>, std::size_t> edges;
        for (std::size_t f = 0; f < faces.size(); ++f)
            if (faces[f].alive)
                for (std::size_t i = 0; i < faces[f].corners.size(); ++i)
                    edges[{faces[f].corners[i], faces[f].corners[(i + 1) % faces[f].corners.size()]}] = f;
        for (std::size_t f = 0; f < faces.size(); ++f)
        {
            if (!faces[f].alive)
                continue;
            for (std::size_t i = 0; i < faces[f].corners.size(); ++i)
            {
                face& p = faces[f];
                const std::size_t n = p.corners.size();
                const corner a = p.corners[i], b = p.corners[(i + 1) % n];
                auto other = edges.find({b, a});
                if (other == edges.end() || other->second == f || !faces[other->second].alive)
                    continue;
                face& q = faces[other->second];
                if (q.piece != p.piece ||
                    p.normal[0] * q.normal[0] + p.normal[1] * q.normal[1] + p.normal[2] * q.normal[2] <
                        1 - 1e-9)
                    continue;
                bool flat = true;
                for (const corner& c : q.corners)
                    flat = flat && std::fabs(p.normal[0] * c.x + p.normal[1] * c.y + p.normal[2] * c.z -
                                             p.offset) <= plane_tolerance_mm;
                if (!flat)
                    continue;
                // P from b round to a, then Q's corners between a and b.
                std::vector<corner> u;
                for (std::size_t k = 0; k < n; ++k)
                    u.push_back(p.corners[(i + 1 + k) % n]);
                const std::size_t m = q.corners.size();
                std::size_t j = 0;
                while (!(q.corners[j] == b && q.corners[(j + 1) % m] == a))
                    ++j;
                for (std::size_t k = 2; k < m; ++k)
                    u.push_back(q.corners[(j + k) % m]);
                if (!tidy_convex(u, p.normal) ||
                    u.size() > static_cast<std::size_t>(Ccamera_scene::max_corners))
                    continue;
                p.corners = u;
                q.alive = false;
                joined = true;
                break;  // p's edges changed: the map is rebuilt on the next pass
            }
        }
    }
}

// The nearest power of two at or below side, at least 1.
int power_of_two_below(int side)
{
    int p = 1;
    while (p * 2 <= side)
        p *= 2;
    return p;
}
}  // namespace

Ccamera_scene::Ccamera_scene(const rgb_image& floor, const std::vector<piece>& pieces)
{
    // The floor's levels. A texture whose side is not a power of two is
    // sampled down to one first (the built-in one is 512 texels).
    if (floor.width > 0 && floor.height > 0 &&
        floor.rgb.size() >= std::size_t(floor.width) * floor.height * 3)
    {
        floor_side_ = power_of_two_below(std::min(floor.width, floor.height));
        std::vector<std::uint8_t> level(std::size_t(floor_side_) * floor_side_ * 3);
        for (int v = 0; v < floor_side_; ++v)
            for (int u = 0; u < floor_side_; ++u)
                for (int k = 0; k < 3; ++k)
                    level[(std::size_t(v) * floor_side_ + u) * 3 + k] =
                        floor.rgb[(std::size_t(v * floor.height / floor_side_) * floor.width +
                                   u * floor.width / floor_side_) *
                                      3 +
                                  k];
        floor_levels_.push_back(level);
        for (int side = floor_side_ / 2; side >= 1; side /= 2)
        {
            const std::vector<std::uint8_t>& above = floor_levels_.back();
            std::vector<std::uint8_t> next(std::size_t(side) * side * 3);
            for (int v = 0; v < side; ++v)
                for (int u = 0; u < side; ++u)
                    for (int k = 0; k < 3; ++k)
                    {
                        auto at = [&](int dv, int du)
                        {
                            return int(above[(std::size_t(2 * v + dv) * 2 * side + 2 * u + du) * 3 + k]);
                        };
                        next[(std::size_t(v) * side + u) * 3 + k] =
                            static_cast<std::uint8_t>((at(0, 0) + at(0, 1) + at(1, 0) + at(1, 1) + 2) / 4);
                    }
            floor_levels_.push_back(next);
        }
    }

    // Faces from the triangles, joined, then polygons.
    std::vector<face> faces;
    for (std::size_t p = 0; p < pieces.size(); ++p)
        for (const irr::core::triangle3df& t : pieces[p].triangles)
        {
            face f;
            f.piece = static_cast<int>(p);
            for (const irr::core::vector3df& v : {t.pointA, t.pointB, t.pointC})
                f.corners.push_back({v.X, v.Y, v.Z});
            double n[3];
            cross_normal(f.corners[0], f.corners[1], f.corners[2], n);
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (!(length > 0) || !std::isfinite(length))
                continue;
            for (int k = 0; k < 3; ++k)
                f.normal[k] = n[k] / length;
            f.offset =
                f.normal[0] * f.corners[0].x + f.normal[1] * f.corners[0].y + f.normal[2] * f.corners[0].z;
            faces.push_back(f);
        }
    join_faces(faces);
    for (const face& f : faces)
    {
        if (!f.alive)
            continue;
        polygon out;
        out.count = static_cast<int>(f.corners.size());
        for (int k = 0; k < out.count; ++k)
        {
            out.x[k] = static_cast<float>(f.corners[k].x);
            out.y[k] = static_cast<float>(f.corners[k].y);
            out.z[k] = static_cast<float>(f.corners[k].z);
        }
        for (int k = 0; k < 3; ++k)
            out.normal[k] = f.normal[k];
        out.offset = f.offset;
        for (int k = 0; k < 3; ++k)
            out.rgb[k] = pieces[f.piece].rgb[k];
        out.fogged = pieces[f.piece].fogged;
        double c[3] = {0, 0, 0};
        for (const corner& k : f.corners)
        {
            c[0] += k.x / f.corners.size();
            c[1] += k.y / f.corners.size();
            c[2] += k.z / f.corners.size();
        }
        double radius = 0;
        for (const corner& k : f.corners)
            radius = std::max(radius, std::sqrt((k.x - c[0]) * (k.x - c[0]) + (k.y - c[1]) * (k.y - c[1]) +
                                                (k.z - c[2]) * (k.z - c[2])));
        for (int k = 0; k < 3; ++k)
            out.centre[k] = static_cast<float>(c[k]);
        out.radius = static_cast<float>(radius * (1 + 1e-6) + 1e-3);  // rounding to float never shrinks it
        polygons_.push_back(out);
    }

    // Cells over the polygons' floor boxes; a polygon in every cell its box
    // touches.
    if (polygons_.empty())
        return;
    double min_x = std::numeric_limits<double>::max(), min_z = min_x, max_x = -min_x, max_z = -min_x;
    for (const polygon& p : polygons_)
        for (int k = 0; k < p.count; ++k)
        {
            min_x = std::min(min_x, double(p.x[k]));
            max_x = std::max(max_x, double(p.x[k]));
            min_z = std::min(min_z, double(p.z[k]));
            max_z = std::max(max_z, double(p.z[k]));
        }
    const double size = cell_size_mm;
    const double origin_x = std::floor(min_x / size) * size, origin_z = std::floor(min_z / size) * size;
    const int columns = static_cast<int>((max_x - origin_x) / size) + 1;
    const int rows = static_cast<int>((max_z - origin_z) / size) + 1;
    std::vector<std::vector<std::uint32_t>> filed(std::size_t(columns) * rows);
    for (std::size_t i = 0; i < polygons_.size(); ++i)
    {
        const polygon& p = polygons_[i];
        float lx = p.x[0], hx = p.x[0], lz = p.z[0], hz = p.z[0];
        for (int k = 1; k < p.count; ++k)
        {
            lx = std::min(lx, p.x[k]);
            hx = std::max(hx, p.x[k]);
            lz = std::min(lz, p.z[k]);
            hz = std::max(hz, p.z[k]);
        }
        const int c0 = std::clamp(static_cast<int>((lx - origin_x) / size), 0, columns - 1);
        const int c1 = std::clamp(static_cast<int>((hx - origin_x) / size), 0, columns - 1);
        const int r0 = std::clamp(static_cast<int>((lz - origin_z) / size), 0, rows - 1);
        const int r1 = std::clamp(static_cast<int>((hz - origin_z) / size), 0, rows - 1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                filed[std::size_t(r) * columns + c].push_back(static_cast<std::uint32_t>(i));
    }
    for (const std::vector<std::uint32_t>& list : filed)
    {
        if (list.empty())
            continue;
        cell c{static_cast<std::uint32_t>(cell_polygons_.size()),
               0,
               std::numeric_limits<float>::max(),
               std::numeric_limits<float>::max(),
               -std::numeric_limits<float>::max(),
               -std::numeric_limits<float>::max()};
        for (std::uint32_t i : list)
        {
            cell_polygons_.push_back(i);
            const polygon& p = polygons_[i];
            for (int k = 0; k < p.count; ++k)
            {
                c.min_x = std::min(c.min_x, p.x[k]);
                c.max_x = std::max(c.max_x, p.x[k]);
                c.min_z = std::min(c.min_z, p.z[k]);
                c.max_z = std::max(c.max_z, p.z[k]);
            }
        }
        c.end = static_cast<std::uint32_t>(cell_polygons_.size());
        cells_.push_back(c);
    }
}
