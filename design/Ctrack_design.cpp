#include "design/Ctrack_design.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace
{
const double pi = 3.14159265358979323846;

double radians(double degrees)
{
    return degrees * pi / 180.0;
}

// Unit vector to the driver's right of the direction (dx, dz). The world frame
// is left-handed (Y up), so heading -X the right is +Z.
void right_of(double dx, double dz, double& rx, double& rz)
{
    rx = dz;
    rz = -dx;
}

// Moves (position, heading) along piece p by `along` mm (0 <= along <= length).
// Headings are radians of the direction (cos, sin) in (x, z); a right turn
// lowers them.
void advance(Ctrack_design::point& position, double& heading, const Ctrack_design::piece& p, double along)
{
    const double dx = std::cos(heading);
    const double dz = std::sin(heading);
    if (p.turn_degrees == 0)
    {
        position.x += along * dx;
        position.z += along * dz;
        return;
    }
    // The centre of the arc lies on the side it turns to.
    const double side = p.turn_degrees > 0 ? 1 : -1;
    double rx, rz;
    right_of(dx, dz, rx, rz);
    const double cx = position.x + side * p.radius_mm * rx;
    const double cz = position.z + side * p.radius_mm * rz;
    heading -= side * along / p.radius_mm;
    right_of(std::cos(heading), std::sin(heading), rx, rz);
    position = {cx - side * p.radius_mm * rx, cz - side * p.radius_mm * rz};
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

// The box of points, larger by margin_mm to every side.
Cbox_tree::box box_around(std::initializer_list<Ctrack_design::point> points, double margin_mm)
{
    Cbox_tree::box b{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const Ctrack_design::point& p : points)
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.z) || !std::isfinite(margin_mm))
        {
            // Nothing can be said of where such an item lies: its box is the
            // whole floor, so that every query looks at it.
            const double inf = std::numeric_limits<double>::infinity();
            return {-inf, -inf, inf, inf};
        }
        b = {std::min(b.min_x, p.x), std::min(b.min_z, p.z), std::max(b.max_x, p.x), std::max(b.max_z, p.z)};
    }
    return {b.min_x - margin_mm, b.min_z - margin_mm, b.max_x + margin_mm, b.max_z + margin_mm};
}

// What rounding may move a computed point off the exact one, mm: far more
// than the few units in the last place that the arithmetic loses.
double rounding_margin(double magnitude_mm)
{
    return 1e-9 * (1 + std::fabs(magnitude_mm));
}

// The boxes of a closed polyline's segments: segment i runs from ring[i] to
// ring[i + 1] (the last one back to ring[0]).
Cbox_tree ring_tree(const std::vector<Ctrack_design::point>& ring)
{
    std::vector<Cbox_tree::box> boxes;
    boxes.reserve(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i)
    {
        const Ctrack_design::point& a = ring[i];
        const Ctrack_design::point& b = ring[(i + 1) % ring.size()];
        const double size = std::max({std::fabs(a.x), std::fabs(a.z), std::fabs(b.x), std::fabs(b.z)});
        boxes.push_back(box_around({a, b}, rounding_margin(size)));
    }
    return Cbox_tree(boxes);
}

// The distance from p to the nearest segment of the ring: the least of
// segment_distance over every segment, looking only at the near ones.
double ring_distance(const std::vector<Ctrack_design::point>& ring, const Cbox_tree& tree,
                     const Ctrack_design::point& p)
{
    double best = std::numeric_limits<double>::infinity();
    tree.nearest([&](const Cbox_tree::box& b) { return Cbox_tree::distance(b, p.x, p.z); },
                 [&](std::size_t i)
                 { best = std::min(best, segment_distance(p, ring[i], ring[(i + 1) % ring.size()])); },
                 best);
    return best;
}

// Even-odd rule; points on an edge are settled by the caller's distance test.
// A segment counts when it straddles the line z = p.z and meets it to the
// right of p. Runs of segments wholly to the left of p count for nothing;
// a run wholly to the right counts once for every straddle, and a chain
// of segments straddles an odd number of times exactly when its two ends
// lie on the two sides of the line: the run's parity without its segments.
bool inside_ring(const std::vector<Ctrack_design::point>& ring, const Cbox_tree& tree,
                 const Ctrack_design::point& p)
{
    bool inside = false;
    const std::size_t n = ring.size();
    const auto above = [&](std::size_t i)
    {
        return ring[i % n].z > p.z;
    };
    tree.walk(
        [&](const Cbox_tree::box& b, std::size_t, std::size_t)
        {
            // The boxes are larger than their segments by more than the
            // rounding of the meeting point's x, so a box to one side of p
            // holds no segment that meets the line on the other.
            if (b.max_z < p.z || b.min_z > p.z || b.max_x < p.x)
                return Cbox_tree::choice::skip;
            if (b.min_x > p.x)
                return Cbox_tree::choice::whole;
            return Cbox_tree::choice::descend;
        },
        [&](std::size_t lo, std::size_t hi)
        {
            if (above(lo) != above(hi))
                inside = !inside;
        },
        [&](std::size_t i)
        {
            // The segment from ring[i] to ring[i + 1], taken from its later
            // end as the walk over the ring's edges takes it.
            const Ctrack_design::point& a = ring[(i + 1) % n];
            const Ctrack_design::point& b = ring[i];
            if ((a.z > p.z) != (b.z > p.z) && p.x < (b.x - a.x) * (p.z - a.z) / (b.z - a.z) + a.x)
                inside = !inside;
        });
    return inside;
}

// Layout, tuned by driving the basic autopilot over it at frame periods of 5
// to 50 ms. The car brakes only as much as it steers and sees the walls two
// frames late, so it weaves, and the weave grows with the frame period; the
// steering loop's damping grows with the distance of the walls, so the
// corridor is wide: at 1100 mm the car weaves into the walls at 45 ms, at
// 1280 mm at 50 ms; at 1600 mm it laps at 50 ms.
const double corridor_half_width = 800;
const double wall_height_mm = 120;
const double wall_thickness_mm = 20;
// The long straight along z = -5000, driven towards -X. It ends just before
// the arch, so that the arch and the red line stand over the straight, and as
// far west as the first turn allows without leaving x >= 0.
const double straight_start_x = 8700;
const double straight_end_x = 2320;
const double straight_z = track_layout::start_z;
// First turn: 180 degrees to the right at radius 1500.
const double turn_radius = 1500;
// Return leg: a straight, then an S-bend (left, then right, same angle) that
// moves the line 600 mm to the left (towards +Z) on arcs of 3000 mm.
const double before_s_bend = 1200;
const double s_bend_radius = 3000;
const double s_bend_shift = 600;
// Far turn: a 30 degree entry of radius 3000, 60 degrees of 1500, a short
// straight towards -Z, 90 degrees of 1500 onto the long straight. Its east
// end is the one place where the track leaves x <= 10000.
const double far_entry_radius = 3000;
const double far_entry_degrees = 30;

// Arch: 500 mm deep along x so that a car at 6.5 m/s is seen inside the box
// even at 20 frames per second (325 mm per frame); posts 30 mm outside the
// walls' back faces; the beam's underside at 460 mm, which the "Top" lidar
// (61 mm above the floor, 60 degrees up) meets about 230 mm before passing
// below it.
const double arch_depth = 500;
const double arch_post_gap = 30;
const double arch_post_width = 100;
const double arch_height = 560;
const double arch_beam_depth = 100;
}  // namespace

Ctrack_design::layout Ctrack_design::default_layout()
{
    const double s_bend_degrees = std::acos(1 - s_bend_shift / (2 * s_bend_radius)) * 180 / pi;
    layout l;
    l.origin = {straight_start_x, straight_z};
    l.heading_degrees = 180;
    l.half_width_mm = corridor_half_width;
    // The return leg's straight runs along +X and the far straight along -Z:
    // their lengths are what the rest leaves open.
    l.pieces = {
        {straight_start_x - straight_end_x, 0, 0},
        {0, turn_radius, 180},
        {before_s_bend, 0, 0},
        {0, s_bend_radius, -s_bend_degrees},
        {0, s_bend_radius, s_bend_degrees},
        {closing, 0, 0},
        {0, far_entry_radius, far_entry_degrees},
        {0, turn_radius, 90 - far_entry_degrees},
        {closing, 0, 0},
        {0, turn_radius, 90},
    };
    return l;
}

Ctrack_design::Ctrack_design() : Ctrack_design(default_layout()) {}

Ctrack_design::Ctrack_design(const layout& l)
    : origin_(l.origin),
      origin_heading_(radians(l.heading_degrees)),
      half_width_(l.half_width_mm),
      turn_sign_(1),
      wall_height_(wall_height_mm),
      wall_thickness_(wall_thickness_mm),
      length_(0)
{
    double total_turn = 0;
    for (const piece& p : l.pieces)
    {
        add_piece(p);
        total_turn += p.turn_degrees;
    }
    turn_sign_ = total_turn < 0 ? -1 : 1;
    close_loop(l);
    finish(l);
}

Ctrack_design::Ctrack_design(const std::vector<piece>& pieces, point origin, double heading_degrees,
                             double half_width_mm)
    : Ctrack_design(layout{origin, heading_degrees, half_width_mm, pieces})
{
}

namespace
{
// A piece as the design keeps it: an arc's length set from its radius and
// turn, a closing straight 0 long until the loop is closed.
Ctrack_design::piece added_piece(const Ctrack_design::piece& p)
{
    Ctrack_design::piece added = p;
    if (p.turn_degrees != 0)
        added.length_mm = p.radius_mm * radians(std::fabs(p.turn_degrees));
    else if (p.length_mm == Ctrack_design::closing)
        added.length_mm = 0;
    return added;
}

bool is_closing(const Ctrack_design::piece& p)
{
    return p.turn_degrees == 0 && p.length_mm == Ctrack_design::closing;
}
}  // namespace

bool Ctrack_design::closing_lengths(const layout& l, double& first_mm, double& second_mm)
{
    std::vector<std::size_t> closing_pieces;
    std::vector<piece> added;
    for (const piece& p : l.pieces)
    {
        if (is_closing(p))
            closing_pieces.push_back(added.size());
        added.push_back(added_piece(p));
    }
    if (closing_pieces.size() != 2)
        return false;
    // With both closing straights still 0 long the loop ends at `end`; the
    // straights' directions do not depend on their lengths, so the gap to
    // the origin is a 2x2 linear system (Cramer's rule).
    const point origin = l.origin;
    const double origin_heading = radians(l.heading_degrees);
    point end = origin;
    double heading = origin_heading;
    for (const piece& p : added)
        advance(end, heading, p, p.length_mm);
    double dir[2][2];
    for (int k = 0; k < 2; ++k)
    {
        point p = origin;
        double h = origin_heading;
        for (std::size_t i = 0; i < closing_pieces[k]; ++i)
            advance(p, h, added[i], added[i].length_mm);
        dir[k][0] = std::cos(h);
        dir[k][1] = std::sin(h);
    }
    const double gap_x = origin.x - end.x;
    const double gap_z = origin.z - end.z;
    const double det = dir[0][0] * dir[1][1] - dir[1][0] * dir[0][1];
    if (std::fabs(det) <= 1e-6)
        return false;
    first_mm = (gap_x * dir[1][1] - dir[1][0] * gap_z) / det;
    second_mm = (dir[0][0] * gap_z - gap_x * dir[0][1]) / det;
    return true;
}

void Ctrack_design::add_piece(const piece& p)
{
    pieces_.push_back(added_piece(p));
}

void Ctrack_design::close_loop(const layout& l)
{
    std::vector<std::size_t> closing_pieces;
    for (std::size_t i = 0; i < l.pieces.size(); ++i)
        if (is_closing(l.pieces[i]))
            closing_pieces.push_back(i);
    assert((closing_pieces.empty() || closing_pieces.size() == 2) && "none or two closing straights");
    if (closing_pieces.size() == 2)
    {
        double first, second;
        const bool solved = closing_lengths(l, first, second);
        assert(solved && "closing straights must not be parallel");
        (void)solved;
        pieces_[closing_pieces[0]].length_mm = first;
        pieces_[closing_pieces[1]].length_mm = second;
    }
    length_ = 0;
    for (const piece& p : pieces_)
        length_ += p.length_mm;
    index_pieces();
}

namespace
{
// The largest arc length s for which the walk along the pieces stops on a
// piece that starts at done_mm and is length_mm long: fl(s - done) <=
// length. fl(s - done) never falls as s grows, so the arc lengths that stop
// there are those up to this one. False when it cannot be found so (a
// value that is not finite).
bool reach_of(double done_mm, double length_mm, double& reach)
{
    if (!std::isfinite(done_mm) || !std::isfinite(length_mm) || !std::isfinite(done_mm + length_mm))
        return false;
    const auto stops = [&](double s)
    {
        return s - done_mm <= length_mm;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The sum is within a unit or two in the last place of the answer.
    double s = done_mm + length_mm;
    for (int k = 0; k < 64 && !stops(s); ++k)
        s = std::nextafter(s, -inf);
    for (int k = 0; k < 64 && stops(std::nextafter(s, inf)); ++k)
        s = std::nextafter(s, inf);
    if (!stops(s) || stops(std::nextafter(s, inf)))
        return false;
    reach = s;
    return true;
}
}  // namespace

void Ctrack_design::index_pieces()
{
    const double inf = std::numeric_limits<double>::infinity();
    starts_.clear();
    at_reach_.clear();
    piece_reach_.clear();
    starts_.reserve(pieces_.size() + 1);
    point position = origin_;
    double heading = origin_heading_;
    double width = half_width_;
    double done = 0;
    double at_reach = -inf, piece_reach = -inf;
    std::vector<Cbox_tree::box> boxes;
    boxes.reserve(pieces_.size());
    for (std::size_t i = 0; i < pieces_.size(); ++i)
    {
        const piece& p = pieces_[i];
        starts_.push_back({position, heading, width, done});
        // The last piece takes whatever is left, as the walk's last step does.
        // A value that is not finite (no description gives one) stops the
        // walk for every finite arc length or for none.
        double reach = inf;
        if (i + 1 < pieces_.size() && !reach_of(done, p.length_mm, reach))
            reach = 0 - done <= p.length_mm ? inf : -inf;
        at_reach = std::max(at_reach, reach);
        at_reach_.push_back(at_reach);

        const point from = position;
        advance(position, heading, p, p.length_mm);
        if (p.end_half_width_mm > 0)
            width = p.end_half_width_mm;
        done += p.length_mm;
        piece_reach = std::max(piece_reach, done - 1e-9);
        piece_reach_.push_back(piece_reach);

        // The piece's box: its ends, and on an arc the sagitta to every side
        // (an arc of at most half a turn stays that close to its chord), or
        // the whole circle.
        double size = std::max({std::fabs(from.x), std::fabs(from.z), std::fabs(position.x),
                                std::fabs(position.z), std::fabs(p.radius_mm), std::fabs(p.length_mm)});
        if (p.turn_degrees == 0)
            boxes.push_back(box_around({from, position}, rounding_margin(size)));
        else if (std::fabs(p.turn_degrees) <= 180)
        {
            const double half = radians(std::fabs(p.turn_degrees)) / 2;
            const double sagitta = p.radius_mm * (1 - std::cos(half));
            boxes.push_back(box_around({from, position}, sagitta + rounding_margin(size)));
        }
        else
        {
            const double side = p.turn_degrees > 0 ? 1 : -1;
            double rx, rz;
            right_of(std::cos(starts_[i].heading), std::sin(starts_[i].heading), rx, rz);
            const point centre{from.x + side * p.radius_mm * rx, from.z + side * p.radius_mm * rz};
            size = std::max({size, std::fabs(centre.x), std::fabs(centre.z)});
            boxes.push_back(box_around({centre}, p.radius_mm + rounding_margin(size)));
        }
    }
    starts_.push_back({position, heading, width, done});
    piece_boxes_ = Cbox_tree(boxes);
}

void Ctrack_design::finish(const layout& l)
{
    samples_.clear();
    double done = 0;
    for (const piece& p : pieces_)
    {
        const int steps =
            p.turn_degrees == 0
                ? 1
                : static_cast<int>(std::ceil(std::fabs(p.turn_degrees) / max_step_degrees - 1e-9));
        // A straight of zero length adds no sample of its own.
        if (p.length_mm > 0)
            for (int k = 0; k < steps; ++k)
                samples_.push_back(at(done + p.length_mm * k / steps));
        done += p.length_mm;
    }
    inner_wall_ = wall_line(turn_sign_, 0);
    outer_wall_ = wall_line(-turn_sign_, 0);
    inner_boxes_ = ring_tree(inner_wall_);
    outer_boxes_ = ring_tree(outer_wall_);

    // The arch's boxes across the centre line: along it arch_depth deep,
    // across it reaching past both walls.
    arch_centre_ = at(project(l.arch_at.x, l.arch_at.z).progress_mm).position;
    const double arch_half_width = at(project(l.arch_at.x, l.arch_at.z).progress_mm).half_width_mm;
    const double post_in = arch_half_width + wall_thickness_ + arch_post_gap;
    const double post_out = post_in + arch_post_width;
    const double half_depth = arch_depth / 2;
    arch_parts_ = {
        across_track(l.arch_at, half_depth, -post_out, -post_in, 0, arch_height),
        across_track(l.arch_at, half_depth, post_in, post_out, 0, arch_height),
        across_track(l.arch_at, half_depth, -post_in, post_in, arch_height - arch_beam_depth, arch_height),
    };

    const auto cross_line = [this](point at_point)
    {
        const double half_width = at(project(at_point.x, at_point.z).progress_mm).half_width_mm;
        return across_track(at_point, cross_line_width / 2, -half_width, half_width, 0, 0);
    };
    start_line_ = cross_line(l.start_line_at);
    finish_line_ = cross_line(l.finish_line_at);
}

Ctrack_design::oriented_box Ctrack_design::across_track(point at_point, double half_along, double across0,
                                                        double across1, double y0, double y1) const
{
    const sample s = at(project(at_point.x, at_point.z).progress_mm);
    // The along-track and across-track directions, each turned to point into
    // x >= 0 or z >= 0: whichever is nearer +X is the first axis, so that a
    // box across a straight along X or Z comes out axis-aligned.
    double rx, rz;
    right_of(s.dir_x, s.dir_z, rx, rz);
    const bool along_first = std::fabs(s.dir_x) >= std::fabs(s.dir_z);
    point along{s.dir_x, s.dir_z};
    point across{rx, rz};
    if (along_first ? along.x < 0 : along.z < 0)
        along = {-along.x, -along.z};
    if (along_first ? across.z < 0 : across.x < 0)
        across = {-across.x, -across.z};
    oriented_box b;
    b.centre = s.position;
    b.min_y = y0;
    b.max_y = y1;
    if (along_first)
    {
        b.axis1 = along;
        b.axis2 = across;
        b.min1 = -half_along;
        b.max1 = half_along;
        b.min2 = across0;
        b.max2 = across1;
    }
    else
    {
        b.axis1 = across;
        b.axis2 = along;
        b.min1 = across0;
        b.max1 = across1;
        b.min2 = -half_along;
        b.max2 = half_along;
    }
    return b;
}

Ctrack_design::point Ctrack_design::oriented_box::corner(bool high1, bool high2) const
{
    const double a = high1 ? max1 : min1;
    const double b = high2 ? max2 : min2;
    return {centre.x + a * axis1.x + b * axis2.x, centre.z + a * axis1.z + b * axis2.z};
}

Ctrack_design::box Ctrack_design::oriented_box::bounds() const
{
    box b{centre.x, min_y, centre.z, centre.x, max_y, centre.z};
    bool first = true;
    for (const bool high1 : {false, true})
        for (const bool high2 : {false, true})
        {
            const point p = corner(high1, high2);
            b.min_x = first ? p.x : std::min(b.min_x, p.x);
            b.max_x = first ? p.x : std::max(b.max_x, p.x);
            b.min_z = first ? p.z : std::min(b.min_z, p.z);
            b.max_z = first ? p.z : std::max(b.max_z, p.z);
            first = false;
        }
    return b;
}

double Ctrack_design::max_half_width() const
{
    double best = half_width_;
    for (const sample& s : samples_)
        best = std::max(best, s.half_width_mm);
    return best;
}

double Ctrack_design::min_half_width() const
{
    double best = half_width_;
    for (const sample& s : samples_)
        best = std::min(best, s.half_width_mm);
    return best;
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
    if (pieces_.empty())
        return {origin_,        std::cos(origin_heading_), std::sin(origin_heading_), s, half_width_,
                origin_heading_};
    // The first piece whose reach is not below s, else (for a NaN) the last,
    // as the walk along the pieces ends.
    std::size_t i = pieces_.size() - 1;
    if (!std::isnan(s))
        i = std::min<std::size_t>(
            i, std::lower_bound(at_reach_.begin(), at_reach_.end(), s) - at_reach_.begin());
    const piece& p = pieces_[i];
    const piece_start& start = starts_[i];
    point position = start.position;
    double heading = start.heading;
    double width = start.half_width_mm;
    const double end_width = p.end_half_width_mm > 0 ? p.end_half_width_mm : width;
    const double along = std::clamp(s - start.progress_mm, 0.0, p.length_mm);
    advance(position, heading, p, along);
    if (end_width != width && p.length_mm > 0)
        width += (end_width - width) * along / p.length_mm;
    return {position, std::cos(heading), std::sin(heading), s, width, heading};
}

Ctrack_design::sample Ctrack_design::loop_end() const
{
    const piece_start& end = starts_.back();
    return {end.position, std::cos(end.heading), std::sin(end.heading),
            length_,      end.half_width_mm,     end.heading};
}

std::size_t Ctrack_design::piece_at(double progress_mm) const
{
    double s = std::fmod(progress_mm, length_);
    if (s < 0)
        s += length_;
    // A piece's start is its own, not the end of the piece before (as the
    // checks walk the pieces; the tolerance is their rounding): the first
    // piece whose reach lies beyond s.
    if (pieces_.empty())
        return 0;
    const std::size_t i =
        std::upper_bound(piece_reach_.begin(), piece_reach_.end(), s) - piece_reach_.begin();
    return std::min(i, pieces_.size() - 1);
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

std::vector<Ctrack_design::point> Ctrack_design::wall_line(double side, double beyond_mm) const
{
    std::vector<point> line;
    line.reserve(samples_.size());
    for (const sample& s : samples_)
    {
        double rx, rz;
        right_of(s.dir_x, s.dir_z, rx, rz);
        const double offset = side * (s.half_width_mm + beyond_mm);
        line.push_back({s.position.x + offset * rx, s.position.z + offset * rz});
    }
    return line;
}

bool Ctrack_design::inside_corridor(double x, double z) const
{
    const point p{x, z};
    return inside_ring(outer_wall_, outer_boxes_, p) && !inside_ring(inner_wall_, inner_boxes_, p) &&
           wall_clearance(x, z) > 0;
}

double Ctrack_design::wall_clearance(double x, double z) const
{
    const point p{x, z};
    return std::min(ring_distance(inner_wall_, inner_boxes_, p), ring_distance(outer_wall_, outer_boxes_, p));
}

Ctrack_design::projection Ctrack_design::project(double x, double z) const
{
    projection best{0, 0};
    double best_distance = std::numeric_limits<double>::infinity();
    std::size_t best_piece = pieces_.size();
    piece_boxes_.nearest(
        [&](const Cbox_tree::box& b) { return Cbox_tree::distance(b, x, z); },
        [&](std::size_t i)
        {
            const piece& p = pieces_[i];
            const point position = starts_[i].position;
            const double heading = starts_[i].heading;
            const double dx = std::cos(heading);
            const double dz = std::sin(heading);
            double along;
            if (p.turn_degrees == 0)
            {
                along = std::clamp((x - position.x) * dx + (z - position.z) * dz, 0.0, p.length_mm);
            }
            else
            {
                // Angle swept from the arc's start to the point's direction seen
                // from the centre, counted in the direction of travel.
                const double side = p.turn_degrees > 0 ? 1 : -1;
                double rx, rz;
                right_of(dx, dz, rx, rz);
                const double cx = position.x + side * p.radius_mm * rx;
                const double cz = position.z + side * p.radius_mm * rz;
                const double start_angle = std::atan2(position.z - cz, position.x - cx);
                double swept = std::fmod(-side * (std::atan2(z - cz, x - cx) - start_angle), 2 * pi);
                if (swept < 0)
                    swept += 2 * pi;
                const double arc = radians(std::fabs(p.turn_degrees));
                if (swept > arc)
                    // Beyond the arc: the nearer of its two ends.
                    swept = (swept - arc < 2 * pi - swept) ? arc : 0;
                along = swept * p.radius_mm;
            }
            point q = position;
            double h = heading;
            advance(q, h, p, along);
            const double distance = std::hypot(x - q.x, z - q.z);
            if (distance < best_distance || (distance == best_distance && i < best_piece))
            {
                double rx, rz;
                right_of(std::cos(h), std::sin(h), rx, rz);
                best_distance = distance;
                best_piece = i;
                best = {std::fmod(starts_[i].progress_mm + along, length_), (x - q.x) * rx + (z - q.z) * rz};
            }
        },
        best_distance);
    return best;
}

Ctrack_design::box Ctrack_design::arch_bounds() const
{
    box b = arch_parts_.front().bounds();
    for (const oriented_box& part : arch_parts_)
    {
        const box p = part.bounds();
        b.min_x = std::min(b.min_x, p.min_x);
        b.min_y = std::min(b.min_y, p.min_y);
        b.min_z = std::min(b.min_z, p.min_z);
        b.max_x = std::max(b.max_x, p.max_x);
        b.max_y = std::max(b.max_y, p.max_y);
        b.max_z = std::max(b.max_z, p.max_z);
    }
    return b;
}
