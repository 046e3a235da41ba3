#include "display/Ctop_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "sim/lidar_beam_length.h"
#include "world/wall_contact_from_engine.h"

namespace
{
const double pi = 3.14159265358979323846;
// The frame around the track, a share of the picture on each side.
const double margin = 0.03;

// RGB.
const unsigned char floor_rgb[3] = {206, 206, 200};
}  // namespace

// Body frame as built: +X forward, +Z to the car's right; the lidar boxes'
// yaw turns them to the left for a positive angle (world/Capp_robot.cpp).
const top_view_lidar top_view_lidars[4] = {
    {160, 50, -45, 1},  // left: at the front right corner, looking 45 degrees left
    {160, -50, 45, 1},  // right: the other way round
    {160, 0, 0, 1},     // front
    {-90, 0, 0, 0.5},   // top: forward and 60 degrees up (cos 60 along the floor)
};

Cwall_contact::point car_to_world(double x, double z, double heading_degrees, double forward_mm,
                                  double right_mm)
{
    // Heading 0 looks along -X with +Z on the right; the heading decreases
    // as the car turns right.
    const double h = heading_degrees * pi / 180;
    const double fx = -std::cos(h), fz = -std::sin(h);  // forward
    const double rx = -std::sin(h), rz = std::cos(h);   // right
    return {x + forward_mm * fx + right_mm * rx, z + forward_mm * fz + right_mm * rz};
}

Ctop_view::Ctop_view(const top_view_track& track, int width, int height)
    : w(std::max(width, 1)), h(std::max(height, 1)), track_picture(std::size_t(w) * h * 3)
{
    // The walls' extent (the centre line's without walls) fills the picture.
    double min_x = std::numeric_limits<double>::max(), min_z = min_x;
    double max_x = -min_x, max_z = -min_x;
    const auto grow = [&](double x, double z)
    {
        if (!std::isfinite(x) || !std::isfinite(z))
            return;
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_z = std::min(min_z, z);
        max_z = std::max(max_z, z);
    };
    for (const Cwall_contact::triangle& t : track.walls)
        for (const Cwall_contact::point& p : {t.a, t.b, t.c})
            grow(p.x, p.z);
    if (track.walls.empty())
        for (const Ccentre_line::point& p : track.centre_line)
            grow(p.x, p.z);
    if (min_x > max_x)
    {
        // Nothing to frame: the first track's walls.
        min_x = 0, max_x = 11020, min_z = -5820, max_z = -580;
    }
    const double span_x = std::max(max_x - min_x, 1.0), span_z = std::max(max_z - min_z, 1.0);
    scale = std::min(w * (1 - 2 * margin) / span_x, h * (1 - 2 * margin) / span_z);
    offset_x = w / 2.0 - (min_x + max_x) / 2 * scale;
    offset_y = h / 2.0 + (min_z + max_z) / 2 * scale;

    for (std::size_t i = 0; i < track_picture.size(); i += 3)
        std::memcpy(&track_picture[i], floor_rgb, 3);
    if (track.has_gate)
    {
        double p[6], q[6];
        pixel_of(track.gate_min_x, track.gate_min_z, p[0], p[1]);
        pixel_of(track.gate_max_x, track.gate_min_z, p[2], p[3]);
        pixel_of(track.gate_max_x, track.gate_max_z, p[4], p[5]);
        pixel_of(track.gate_min_x, track.gate_min_z, q[0], q[1]);
        pixel_of(track.gate_max_x, track.gate_max_z, q[2], q[3]);
        pixel_of(track.gate_min_x, track.gate_max_z, q[4], q[5]);
        fill_triangle(track_picture.data(), w, h, p, {236, 196, 196});
        fill_triangle(track_picture.data(), w, h, q, {236, 196, 196});
    }
    for (const Cwall_contact::triangle& t : track.walls)
    {
        double p[6];
        pixel_of(t.a.x, t.a.z, p[0], p[1]);
        pixel_of(t.b.x, t.b.z, p[2], p[3]);
        pixel_of(t.c.x, t.c.z, p[4], p[5]);
        fill_triangle(track_picture.data(), w, h, p, {48, 48, 58});
        // A vertical face is a segment from above: drawn as one, two
        // pixels wide.
        for (double d : {0.0, 0.7})
        {
            line(track_picture.data(), w, h, p[0] + d, p[1] + d, p[2] + d, p[3] + d, {48, 48, 58});
            line(track_picture.data(), w, h, p[2] + d, p[3] + d, p[4] + d, p[5] + d, {48, 48, 58});
        }
    }
    const std::size_t n = track.centre_line.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const Ccentre_line::point& a = track.centre_line[i];
        const Ccentre_line::point& b = track.centre_line[(i + 1) % n];
        double ax, ay, bx, by;
        pixel_of(a.x, a.z, ax, ay);
        pixel_of(b.x, b.z, bx, by);
        line(track_picture.data(), w, h, ax, ay, bx, by, {150, 150, 150});
    }
    with_trail = track_picture;
}

void Ctop_view::pixel_of(double x, double z, double& px, double& py) const
{
    px = offset_x + x * scale;
    py = offset_y - z * scale;
}

void Ctop_view::clear_trail()
{
    with_trail = track_picture;
    has_last = false;
}

void Ctop_view::extend_trail(double x, double z)
{
    double px, py;
    pixel_of(x, z, px, py);
    if (has_last)
    {
        // Two pixels wide.
        line(with_trail.data(), w, h, last_px, last_py, px, py, {32, 110, 232});
        const bool steep = std::fabs(py - last_py) > std::fabs(px - last_px);
        line(with_trail.data(), w, h, last_px + (steep ? 1 : 0), last_py + (steep ? 0 : 1),
             px + (steep ? 1 : 0), py + (steep ? 0 : 1), {32, 110, 232});
    }
    has_last = true;
    last_px = px;
    last_py = py;
}

void Ctop_view::draw(const top_view_car& car, unsigned char* rgb,
                     const std::vector<top_view_car>& others) const
{
    std::memcpy(rgb, with_trail.data(), with_trail.size());
    for (const top_view_car& other : others)
        draw_body(other, rgb, {86, 96, 128});

    // The beams first, the car over them; those with an echo over those
    // without (the top lidar's runs along the front one's).
    for (int pass = 0; pass < 8; ++pass)
    {
        const int i = pass % 4;
        if ((car.readings[i] > 0) != (pass >= 4))
            continue;
        const top_view_lidar& lidar = top_view_lidars[i];
        const double reading = car.readings[i];
        const bool echo = reading > 0;
        const double length = (echo ? reading : lidar_beam_length) * lidar.along_floor;
        const Cwall_contact::point from =
            car_to_world(car.x, car.z, car.heading_degrees, lidar.forward_mm, lidar.right_mm);
        // A turn about the vertical axis turns the beam's floor projection by
        // as much (the top lidar's too).
        const double yaw = (lidar.yaw_right_degrees + car.yaw_error_degrees[i]) * pi / 180;
        const Cwall_contact::point to =
            car_to_world(car.x, car.z, car.heading_degrees, lidar.forward_mm + length * std::cos(yaw),
                         lidar.right_mm + length * std::sin(yaw));
        double ax, ay, bx, by;
        pixel_of(from.x, from.z, ax, ay);
        pixel_of(to.x, to.z, bx, by);
        line(rgb, w, h, ax, ay, bx, by, echo ? colour{226, 30, 30} : colour{240, 160, 160});
    }

    draw_body(car, rgb, {16, 16, 16});
}

void Ctop_view::draw_body(const top_view_car& car, unsigned char* rgb, colour body) const
{
    // The outline with the wheels, at least a few pixels whatever the scale.
    const double grow = std::max(1.0, 2.5 / (scale * car_half_width_mm));
    const double l = car_half_length_mm * grow, r = car_half_width_mm * grow;
    const double corners[4][2] = {{l, r}, {l, -r}, {-l, -r}, {-l, r}};
    double p[4][2];
    for (int k = 0; k < 4; ++k)
    {
        const Cwall_contact::point c =
            car_to_world(car.x, car.z, car.heading_degrees, corners[k][0], corners[k][1]);
        pixel_of(c.x, c.z, p[k][0], p[k][1]);
    }
    const double first[6] = {p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1]};
    const double second[6] = {p[0][0], p[0][1], p[2][0], p[2][1], p[3][0], p[3][1]};
    fill_triangle(rgb, w, h, first, body);
    fill_triangle(rgb, w, h, second, body);
    // The nose: the front third of the outline.
    double n[2][2];
    for (int k = 0; k < 2; ++k)
    {
        const Cwall_contact::point c = car_to_world(car.x, car.z, car.heading_degrees, l / 3, corners[k][1]);
        pixel_of(c.x, c.z, n[k][0], n[k][1]);
    }
    const double nose_a[6] = {p[0][0], p[0][1], p[1][0], p[1][1], n[1][0], n[1][1]};
    const double nose_b[6] = {p[0][0], p[0][1], n[1][0], n[1][1], n[0][0], n[0][1]};
    fill_triangle(rgb, w, h, nose_a, {250, 196, 0});
    fill_triangle(rgb, w, h, nose_b, {250, 196, 0});
}

void Ctop_view::fill_triangle(unsigned char* image, int w, int h, const double (&p)[6], colour c)
{
    // Pixels whose centre lies inside (or on an edge of) the triangle.
    const double area = (p[2] - p[0]) * (p[5] - p[1]) - (p[3] - p[1]) * (p[4] - p[0]);
    if (!(std::fabs(area) > 1e-12))
        return;
    const double sign = area > 0 ? 1 : -1;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0], p[2], p[4]}))));
    const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({p[0], p[2], p[4]}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[1], p[3], p[5]}))));
    const int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({p[1], p[3], p[5]}))));
    const auto edge = [&](int a, int b, double x, double y)
    {
        return sign * ((p[b] - p[a]) * (y - p[a + 1]) - (p[b + 1] - p[a + 1]) * (x - p[a]));
    };
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            const double cx = x + 0.5, cy = y + 0.5;
            if (edge(0, 2, cx, cy) >= 0 && edge(2, 4, cx, cy) >= 0 && edge(4, 0, cx, cy) >= 0)
            {
                unsigned char* q = image + (std::size_t(y) * w + x) * 3;
                q[0] = c.r;
                q[1] = c.g;
                q[2] = c.b;
            }
        }
}

void Ctop_view::line(unsigned char* image, int w, int h, double x0, double y0, double x1, double y1, colour c)
{
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    const double steps = std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)));
    const int n = static_cast<int>(std::min(steps, 1e5));
    for (int i = 0; i <= n; ++i)
    {
        const double t = n ? static_cast<double>(i) / n : 0;
        const int x = static_cast<int>(std::floor(x0 + (x1 - x0) * t));
        const int y = static_cast<int>(std::floor(y0 + (y1 - y0) * t));
        if (x < 0 || y < 0 || x >= w || y >= h)
            continue;
        unsigned char* q = image + (std::size_t(y) * w + x) * 3;
        q[0] = c.r;
        q[1] = c.g;
        q[2] = c.b;
    }
}
