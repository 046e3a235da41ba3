#include "assets/Ctrack_design.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const double pi = 3.14159265358979323846;

double radians(double degrees) { return degrees * pi / 180.0; }

// Unit vector to the driver's right of the direction (dx, dz). The world frame
// is left-handed (Y up), so heading -X the right is +Z.
void right_of(double dx, double dz, double& rx, double& rz)
{
    rx = dz;
    rz = -dx;
}

// Distance from p to the segment a-b.
double segment_distance(const Ctrack_design::point& p, const Ctrack_design::point& a,
                        const Ctrack_design::point& b)
{
    const double ex = b.x - a.x;
    const double ez = b.z - a.z;
    const double len2 = ex * ex + ez * ez;
    double t = len2 > 0 ? ((p.x - a.x) * ex + (p.z - a.z) * ez) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * ex), p.z - (a.z + t * ez));
}

double polyline_distance(const std::vector<Ctrack_design::point>& ring, const Ctrack_design::point& p)
{
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < ring.size(); ++i)
        best = std::min(best, segment_distance(p, ring[i], ring[(i + 1) % ring.size()]));
    return best;
}

// Even-odd rule; points on an edge are settled by the caller's distance test.
bool inside_ring(const std::vector<Ctrack_design::point>& ring, const Ctrack_design::point& p)
{
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    {
        const Ctrack_design::point& a = ring[i];
        const Ctrack_design::point& b = ring[j];
        if ((a.z > p.z) != (b.z > p.z) && p.x < (b.x - a.x) * (p.z - a.z) / (b.z - a.z) + a.x)
            inside = !inside;
    }
    return inside;
}

// Layout. The long straight carries the start, the green line and the arch;
// a 180 degree turn leads into the return leg with its S-bend; the far end
// turns back in two quarters joined by a short straight. The 1500 mm radius
// of the turns and the 2000 mm radius of the S-bend are what the basic
// autopilot holds at every frame period from 5 to 50 ms: with 1200 mm radii
// and a 900 mm corridor it leaves the track at 50 ms.
const double corridor_half_width = 550;
const double turn_radius = 1500;
const double s_bend_radius = 2000;
// How far the S-bend moves the return leg to the left (towards +Z), mm.
const double s_bend_shift = 1000;
// Long straight: from x = 8700 (the far turn's end) to x = 2100 along z = -5000.
const double straight_start_x = 8700;
const double straight_end_x = 2100;
const double straight_z = -5000;
// Straight from the first turn's exit to the S-bend, mm.
const double before_s_bend = 1500;

// Arch: 500 mm deep along x so that a car at 6.5 m/s is seen inside the box
// at 20 frames per second (325 mm per frame); posts 30 mm outside the walls'
// back faces; the beam's underside at 460 mm, where the "Top" lidar (61 mm
// above the floor, 60 degrees up) meets it about 230 mm before passing below.
const double arch_depth = 500;
const double arch_post_gap = 30;
const double arch_post_width = 100;
const double arch_height = 560;
const double arch_beam_depth = 100;
}

Ctrack_design::Ctrack_design()
    : origin_{straight_start_x, straight_z},
      origin_heading_(pi),
      half_width_(corridor_half_width),
      wall_height_(120),
      wall_thickness_(20),
      length_(0)
{
    // The S-bend: a left arc then a right arc of the same angle; each arc of
    // radius r and angle a moves the line sideways by r (1 - cos a).
    const double s_bend_angle = std::acos(1 - s_bend_shift / (2 * s_bend_radius));
    const double s_bend_run = 2 * s_bend_radius * std::sin(s_bend_angle);
    const double return_leg_run = straight_start_x - straight_end_x;
    const double s_bend_degrees = s_bend_angle * 180 / pi;

    add_piece(straight_start_x - straight_end_x, 0, 0);
    add_piece(0, turn_radius, 180);
    add_piece(before_s_bend, 0, 0);
    add_piece(0, s_bend_radius, -s_bend_degrees);
    add_piece(0, s_bend_radius, s_bend_degrees);
    add_piece(return_leg_run - before_s_bend - s_bend_run, 0, 0);
    add_piece(0, turn_radius, 90);
    // The far end spans the corridor gap of 2 turn radii plus the S-bend's shift.
    add_piece(s_bend_shift, 0, 0);
    add_piece(0, turn_radius, 90);

    finish();
}

Ctrack_design::Ctrack_design(const std::vector<piece>& pieces, point origin, double heading_degrees,
                             double half_width_mm)
    : origin_(origin),
      origin_heading_(radians(heading_degrees)),
      half_width_(half_width_mm),
      wall_height_(120),
      wall_thickness_(20),
      length_(0)
{
    for (const piece& p : pieces)
        add_piece(p.length_mm, p.radius_mm, p.turn_degrees);
    finish();
}

void Ctrack_design::finish()
{
    samples_.clear();
    double done = 0;
    for (const piece& p : pieces_)
    {
        const int steps = p.turn_degrees == 0
                              ? 1
                              : static_cast<int>(std::ceil(std::fabs(p.turn_degrees) / max_step_degrees - 1e-9));
        for (int k = 0; k < steps; ++k)
            samples_.push_back(at(done + p.length_mm * k / steps));
        done += p.length_mm;
    }
    for (sample& s : samples_)
        s.progress_mm = std::fmod(s.progress_mm, length_);
    inner_wall_ = offset_line(half_width_);
    outer_wall_ = offset_line(-half_width_);

    const double post_in = half_width_ + wall_thickness_ + arch_post_gap;
    const double post_out = post_in + arch_post_width;
    const double x0 = arch_x - arch_depth / 2;
    const double x1 = arch_x + arch_depth / 2;
    arch_parts_ = {
        {x0, 0, straight_z - post_out, x1, arch_height, straight_z - post_in},
        {x0, 0, straight_z + post_in, x1, arch_height, straight_z + post_out},
        {x0, arch_height - arch_beam_depth, straight_z - post_in, x1, arch_height, straight_z + post_in},
    };
}

void Ctrack_design::add_piece(double length_mm, double radius_mm, double turn_degrees)
{
    if (turn_degrees != 0)
        length_mm = radius_mm * radians(std::fabs(turn_degrees));
    pieces_.push_back({length_mm, radius_mm, turn_degrees});
    length_ += length_mm;
}

double Ctrack_design::min_radius() const
{
    double best = std::numeric_limits<double>::infinity();
    for (const piece& p : pieces_)
        if (p.turn_degrees != 0)
            best = std::min(best, p.radius_mm);
    return best;
}

Ctrack_design::sample Ctrack_design::at(double progress_mm) const
{
    double s = std::fmod(progress_mm, length_);
    if (s < 0)
        s += length_;
    point pos = origin_;
    double heading = origin_heading_;
    double done = 0;
    for (const piece& p : pieces_)
    {
        const double along = std::min(s - done, p.length_mm);
        const bool last = &p == &pieces_.back();
        if (along < p.length_mm || last)
        {
            const double dx = std::cos(heading);
            const double dz = std::sin(heading);
            if (p.turn_degrees == 0)
                return {{pos.x + along * dx, pos.z + along * dz}, dx, dz, progress_mm};
            // Right turns lower the heading angle; the centre lies on the turn's side.
            const double side = p.turn_degrees > 0 ? 1 : -1;
            double rx, rz;
            right_of(dx, dz, rx, rz);
            const double cx = pos.x + side * p.radius_mm * rx;
            const double cz = pos.z + side * p.radius_mm * rz;
            const double h = heading - side * along / p.radius_mm;
            const double hx = std::cos(h);
            const double hz = std::sin(h);
            right_of(hx, hz, rx, rz);
            return {{cx - side * p.radius_mm * rx, cz - side * p.radius_mm * rz}, hx, hz, progress_mm};
        }
        // Advance to the end of this piece.
        const double dx = std::cos(heading);
        const double dz = std::sin(heading);
        if (p.turn_degrees == 0)
        {
            pos.x += p.length_mm * dx;
            pos.z += p.length_mm * dz;
        }
        else
        {
            const double side = p.turn_degrees > 0 ? 1 : -1;
            double rx, rz;
            right_of(dx, dz, rx, rz);
            const double cx = pos.x + side * p.radius_mm * rx;
            const double cz = pos.z + side * p.radius_mm * rz;
            heading -= radians(p.turn_degrees);
            right_of(std::cos(heading), std::sin(heading), rx, rz);
            pos = {cx - side * p.radius_mm * rx, cz - side * p.radius_mm * rz};
        }
        done += p.length_mm;
    }
    return {};
}

std::vector<Ctrack_design::point> Ctrack_design::offset_line(double offset_mm) const
{
    std::vector<point> line;
    line.reserve(samples_.size());
    for (const sample& s : samples_)
    {
        double rx, rz;
        right_of(s.dir_x, s.dir_z, rx, rz);
        line.push_back({s.position.x + offset_mm * rx, s.position.z + offset_mm * rz});
    }
    return line;
}

bool Ctrack_design::inside_corridor(double x, double z) const
{
    const point p{x, z};
    return inside_ring(outer_wall_, p) && !inside_ring(inner_wall_, p) && wall_clearance(x, z) > 0;
}

double Ctrack_design::wall_clearance(double x, double z) const
{
    const point p{x, z};
    return std::min(polyline_distance(inner_wall_, p), polyline_distance(outer_wall_, p));
}

Ctrack_design::projection Ctrack_design::project(double x, double z) const
{
    projection best{0, 0};
    double best_distance = std::numeric_limits<double>::infinity();
    point pos = origin_;
    double heading = origin_heading_;
    double done = 0;
    for (const piece& p : pieces_)
    {
        const double dx = std::cos(heading);
        const double dz = std::sin(heading);
        double rx, rz;
        right_of(dx, dz, rx, rz);
        double along;
        if (p.turn_degrees == 0)
        {
            along = std::clamp((x - pos.x) * dx + (z - pos.z) * dz, 0.0, p.length_mm);
        }
        else
        {
            // Angle swept from the arc's start to the point's direction from
            // the centre, measured in the direction of travel.
            const double side = p.turn_degrees > 0 ? 1 : -1;
            const double cx = pos.x + side * p.radius_mm * rx;
            const double cz = pos.z + side * p.radius_mm * rz;
            const double start_angle = std::atan2(pos.z - cz, pos.x - cx);
            double swept = -side * (std::atan2(z - cz, x - cx) - start_angle);
            swept = std::fmod(swept, 2 * pi);
            if (swept < 0)
                swept += 2 * pi;
            const double arc = radians(std::fabs(p.turn_degrees));
            if (swept > arc)
                // Past the end: the nearer of the two ends.
                swept = (swept - arc < 2 * pi - swept) ? arc : 0;
            along = swept * p.radius_mm;
        }
        const sample s = at(done + along);
        double sx, sz;
        right_of(s.dir_x, s.dir_z, sx, sz);
        const double distance = std::hypot(x - s.position.x, z - s.position.z);
        if (distance < best_distance)
        {
            best_distance = distance;
            best = {std::fmod(done + along, length_), (x - s.position.x) * sx + (z - s.position.z) * sz};
        }
        const sample end = at(done + p.length_mm);
        pos = end.position;
        heading = std::atan2(end.dir_z, end.dir_x);
        done += p.length_mm;
    }
    return best;
}

Ctrack_design::box Ctrack_design::arch_bounds() const
{
    box b = arch_parts_.front();
    for (const box& part : arch_parts_)
    {
        b.min_x = std::min(b.min_x, part.min_x);
        b.min_y = std::min(b.min_y, part.min_y);
        b.min_z = std::min(b.min_z, part.min_z);
        b.max_x = std::max(b.max_x, part.max_x);
        b.max_y = std::max(b.max_y, part.max_y);
        b.max_z = std::max(b.max_z, part.max_z);
    }
    return b;
}
