#include "design/Ctrack_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
using vec3 = Ctrack_mesh::vec3;

vec3 sub(const vec3& a, const vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(const vec3& a, const vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
vec3 cross(const vec3& a, const vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

vec3 unit_normal(const Ctrack_mesh::triangle& t)
{
    const vec3 n = cross(sub(t.b, t.a), sub(t.c, t.a));
    const double len = std::sqrt(dot(n, n));
    if (len == 0)
        return {0, 0, 0};
    return {n.x / len, n.y / len, n.z / len};
}

// The node's Y rotation as the engine builds it: degrees to radians in single
// precision, cosine and sine in double, the matrix entries stored as floats.
// A point m of the mesh lands at (c·mx + s·mz, my, -s·mx + c·mz) + position.
void node_rotation(double degrees, double& c, double& s)
{
    const float engine_deg_to_rad = 3.14159265359f / 180.0f;
    const float angle = static_cast<float>(degrees) * engine_deg_to_rad;
    c = static_cast<float>(std::cos(static_cast<double>(angle)));
    s = static_cast<float>(std::sin(static_cast<double>(angle)));
}

void put_u32(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<unsigned char>(v >> (8 * k)));
}

void put_f32(std::vector<unsigned char>& out, double v)
{
    const float f = static_cast<float>(v);
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    put_u32(out, bits);
}

void put_vec(std::vector<unsigned char>& out, const vec3& v)
{
    put_f32(out, v.x);
    put_f32(out, v.y);
    put_f32(out, v.z);
}
}  // namespace

void Ctrack_mesh::add_quad(const vec3& p0, const vec3& p1, const vec3& p2, const vec3& p3,
                           const vec3& towards)
{
    const triangle first{p0, p1, p2};
    if (dot(cross(sub(p1, p0), sub(p2, p0)), towards) >= 0)
    {
        triangles.push_back(first);
        triangles.push_back({p0, p2, p3});
    }
    else
    {
        triangles.push_back({p0, p2, p1});
        triangles.push_back({p0, p3, p2});
    }
}

void Ctrack_mesh::add_box(const Ctrack_design::oriented_box& b)
{
    // Corners by axis ends (0 low, 1 high) and height.
    const auto at = [&b](bool high1, bool high2, double y)
    {
        const Ctrack_design::point p = b.corner(high1, high2);
        return vec3{p.x, y, p.z};
    };
    const double lo = b.min_y;
    const double hi = b.max_y;
    const vec3 out1{b.axis1.x, 0, b.axis1.z};
    const vec3 out2{b.axis2.x, 0, b.axis2.z};
    // Two faces per axis, each wound to face away from the box.
    add_quad(at(0, 0, lo), at(0, 0, hi), at(0, 1, hi), at(0, 1, lo), {-out1.x, 0, -out1.z});
    add_quad(at(1, 0, lo), at(1, 0, hi), at(1, 1, hi), at(1, 1, lo), out1);
    add_quad(at(0, 0, lo), at(1, 0, lo), at(1, 1, lo), at(0, 1, lo), {0, -1, 0});
    add_quad(at(0, 0, hi), at(1, 0, hi), at(1, 1, hi), at(0, 1, hi), {0, 1, 0});
    add_quad(at(0, 0, lo), at(1, 0, lo), at(1, 0, hi), at(0, 0, hi), {-out2.x, 0, -out2.z});
    add_quad(at(0, 1, lo), at(1, 1, lo), at(1, 1, hi), at(0, 1, hi), out2);
}

Ctrack_mesh Ctrack_mesh::border(const Ctrack_design& design)
{
    Ctrack_mesh mesh;
    const double h = design.wall_height();
    // side +1: the inner wall, on the driver's right; -1: the outer wall.
    for (const double side : {1.0, -1.0})
    {
        const std::vector<Ctrack_design::point> front_line = design.wall_line(side, 0);
        const std::vector<Ctrack_design::point> back_line = design.wall_line(side, design.wall_thickness());
        const std::size_t n = front_line.size();
        for (std::size_t i = 0; i < n; ++i)
        {
            const std::size_t j = (i + 1) % n;
            // Outwards from the corridor face, i.e. towards the corridor.
            const vec3 to_corridor{front_line[i].x - back_line[i].x, 0, front_line[i].z - back_line[i].z};
            const vec3 to_back{-to_corridor.x, 0, -to_corridor.z};
            // The segment in patches of at most max_wall_patch_mm along both
            // faces; the ends are the samples themselves, so neighbouring
            // segments share their edges exactly.
            const double longer =
                std::max(std::hypot(front_line[j].x - front_line[i].x, front_line[j].z - front_line[i].z),
                         std::hypot(back_line[j].x - back_line[i].x, back_line[j].z - back_line[i].z));
            const int patches = std::max(1, static_cast<int>(std::ceil(longer / max_wall_patch_mm)));
            const auto along = [&](const std::vector<Ctrack_design::point>& line, int k)
            {
                if (k == patches)
                    return line[j];
                const double t = static_cast<double>(k) / patches;
                return Ctrack_design::point{line[i].x + (line[j].x - line[i].x) * t,
                                            line[i].z + (line[j].z - line[i].z) * t};
            };
            for (int k = 0; k < patches; ++k)
            {
                const Ctrack_design::point f0 = along(front_line, k);
                const Ctrack_design::point f1 = along(front_line, k + 1);
                const Ctrack_design::point b0 = along(back_line, k);
                const Ctrack_design::point b1 = along(back_line, k + 1);
                mesh.add_quad({f0.x, 0, f0.z}, {f1.x, 0, f1.z}, {f1.x, h, f1.z}, {f0.x, h, f0.z},
                              to_corridor);
                mesh.add_quad({f0.x, h, f0.z}, {f1.x, h, f1.z}, {b1.x, h, b1.z}, {b0.x, h, b0.z}, {0, 1, 0});
                mesh.add_quad({b0.x, 0, b0.z}, {b1.x, 0, b1.z}, {b1.x, h, b1.z}, {b0.x, h, b0.z}, to_back);
            }
        }
    }
    return mesh;
}

Ctrack_mesh Ctrack_mesh::painted_line(const Ctrack_design& design, double offset_mm, double width_mm,
                                      double y_mm)
{
    Ctrack_mesh mesh;
    const std::vector<Ctrack_design::point> a = design.offset_line(offset_mm - width_mm / 2);
    const std::vector<Ctrack_design::point> b = design.offset_line(offset_mm + width_mm / 2);
    const std::size_t n = a.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::size_t j = (i + 1) % n;
        mesh.add_quad({a[i].x, y_mm, a[i].z}, {a[j].x, y_mm, a[j].z}, {b[j].x, y_mm, b[j].z},
                      {b[i].x, y_mm, b[i].z}, {0, 1, 0});
    }
    return mesh;
}

Ctrack_mesh Ctrack_mesh::cross_line(const Ctrack_design::oriented_box& strip, double y_mm)
{
    Ctrack_mesh mesh;
    const auto at = [&](bool high1, bool high2)
    {
        const Ctrack_design::point p = strip.corner(high1, high2);
        return vec3{p.x, y_mm, p.z};
    };
    mesh.add_quad(at(false, false), at(true, false), at(true, true), at(false, true), {0, 1, 0});
    return mesh;
}

Ctrack_mesh Ctrack_mesh::arch(const Ctrack_design& design)
{
    Ctrack_mesh mesh;
    for (const Ctrack_design::oriented_box& part : design.arch_parts())
        mesh.add_box(part);
    return mesh;
}

std::vector<unsigned char> Ctrack_mesh::stl_bytes(const vec3& node_position, double node_y_degrees,
                                                  const std::string& header_text) const
{
    double c, s;
    node_rotation(node_y_degrees, c, s);
    // World to file: undo the translation, apply the transposed rotation,
    // then negate z for the loader.
    const auto to_file_direction = [&](const vec3& d)
    {
        return vec3{c * d.x - s * d.z, d.y, -(s * d.x + c * d.z)};
    };
    const auto to_file = [&](const vec3& w)
    {
        return to_file_direction(sub(w, node_position));
    };

    std::vector<unsigned char> out(80, 0);
    std::memcpy(out.data(), header_text.data(), std::min<std::size_t>(header_text.size(), 80));
    put_u32(out, static_cast<std::uint32_t>(triangles.size()));
    for (const triangle& t : triangles)
    {
        put_vec(out, to_file_direction(unit_normal(t)));
        // The loader takes the vertices in the order 2, 1, 3 and negates z:
        // storing b, a, c with z negated gives back a, b, c in the node's
        // frame, so the visible side is kept.
        put_vec(out, to_file(t.b));
        put_vec(out, to_file(t.a));
        put_vec(out, to_file(t.c));
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

Ctrack_mesh::vec3 Ctrack_mesh::file_to_world(const vec3& file_point, const vec3& node_position,
                                             double node_y_degrees)
{
    double c, s;
    node_rotation(node_y_degrees, c, s);
    const vec3 m{file_point.x, file_point.y, -file_point.z};
    return {c * m.x + s * m.z + node_position.x, m.y + node_position.y, -s * m.x + c * m.z + node_position.z};
}
