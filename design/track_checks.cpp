#include "design/track_checks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{
namespace limits = track_check_limits;
using point = Ctrack_design::point;

// Millimetres as a message shows them: one decimal, never a locale's comma.
std::string mm(double value)
{
    char buffer[48];
    const double rounded = std::round(value * 10) / 10;
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, rounded == 0 ? 0.0 : rounded,
                                                 std::chars_format::fixed, 1);
    std::string text(buffer, r.ptr);
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
        text.erase(text.size() - 2);
    return text;
}

double loop_distance(double a, double b, double length)
{
    const double d = std::fmod(std::fabs(a - b), length);
    return std::min(d, length - d);
}

// A segment of a polyline the checks test, and the arc length (of the
// centre line) its first end belongs to.
struct segment
{
    point a, b;
    double progress_mm;
};

// Segments by the cells of a square grid their bounding boxes touch, so
// that a query looks at the segments near it only. The cells grow with the
// extent so that there are never more than max_cells per side.
class segment_grid
{
public:
    explicit segment_grid(const std::vector<segment>& segments)
    {
        double min_x = std::numeric_limits<double>::infinity(), min_z = min_x;
        double max_x = -min_x, max_z = -min_x;
        for (const segment& s : segments)
        {
            min_x = std::min({min_x, s.a.x, s.b.x});
            max_x = std::max({max_x, s.a.x, s.b.x});
            min_z = std::min({min_z, s.a.z, s.b.z});
            max_z = std::max({max_z, s.a.z, s.b.z});
        }
        if (segments.empty())
            min_x = max_x = min_z = max_z = 0;
        origin = {min_x, min_z};
        cell = std::max({min_cell_mm, (max_x - min_x) / max_cells, (max_z - min_z) / max_cells});
        columns = static_cast<std::size_t>((max_x - min_x) / cell) + 1;
        rows = static_cast<std::size_t>((max_z - min_z) / cell) + 1;
        cells.resize(columns * rows);
        for (std::size_t i = 0; i < segments.size(); ++i)
        {
            const segment& s = segments[i];
            each_cell(std::min(s.a.x, s.b.x), std::min(s.a.z, s.b.z), std::max(s.a.x, s.b.x),
                      std::max(s.a.z, s.b.z), [&](std::size_t c) { cells[c].push_back(i); });
        }
        seen.assign(segments.size(), 0);
    }

    // Calls f(index) once for each segment in the cells the box touches.
    template <class F>
    void near(double x0, double z0, double x1, double z1, F f)
    {
        ++stamp;
        each_cell(x0, z0, x1, z1,
                  [&](std::size_t c)
                  {
                      for (const std::size_t i : cells[c])
                          if (seen[i] != stamp)
                          {
                              seen[i] = stamp;
                              f(i);
                          }
                  });
    }

private:
    static constexpr double min_cell_mm = 250;
    static constexpr double max_cells = 512;

    template <class F>
    void each_cell(double x0, double z0, double x1, double z1, F f) const
    {
        const auto index = [&](double v, double o, std::size_t n)
        {
            // Coordinates are finite (the plan refuses anything else); a
            // stray NaN lands in the first cell rather than anywhere.
            const double k = std::isnan(v) ? 0 : std::floor((v - o) / cell);
            return static_cast<std::size_t>(std::clamp(k, 0.0, static_cast<double>(n - 1)));
        };
        const std::size_t c0 = index(x0, origin.x, columns), c1 = index(x1, origin.x, columns);
        const std::size_t r0 = index(z0, origin.z, rows), r1 = index(z1, origin.z, rows);
        for (std::size_t r = r0; r <= r1; ++r)
            for (std::size_t c = c0; c <= c1; ++c)
                f(r * columns + c);
    }

    point origin{0, 0};
    double cell = min_cell_mm;
    std::size_t columns = 1, rows = 1;
    std::vector<std::vector<std::size_t>> cells;
    std::vector<unsigned> seen;
    unsigned stamp = 0;
};

double orientation(const point& a, const point& b, const point& c)
{
    return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
}

// The segments cross at one point inside both (touching ends do not count).
bool properly_cross(const segment& s, const segment& t)
{
    const double d1 = orientation(s.a, s.b, t.a), d2 = orientation(s.a, s.b, t.b);
    const double d3 = orientation(t.a, t.b, s.a), d4 = orientation(t.a, t.b, s.b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Distance along the ray from p in unit direction d to the segment, or
// infinity when the ray misses it.
double ray_hit(const point& p, const point& d, const segment& s)
{
    const double ex = s.b.x - s.a.x, ez = s.b.z - s.a.z;
    const double denominator = d.x * ez - d.z * ex;
    if (std::fabs(denominator) < 1e-12)
        return std::numeric_limits<double>::infinity();
    const double wx = s.a.x - p.x, wz = s.a.z - p.z;
    const double t = (wx * ez - wz * ex) / denominator;
    const double u = (wx * d.z - wz * d.x) / denominator;
    if (t < 0 || u < 0 || u > 1)
        return std::numeric_limits<double>::infinity();
    return t;
}

std::vector<segment> ring_segments(const std::vector<point>& ring,
                                   const std::vector<Ctrack_design::sample>& samples)
{
    std::vector<segment> out;
    out.reserve(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i)
        out.push_back({ring[i], ring[(i + 1) % ring.size()], samples[i].progress_mm});
    return out;
}

class checker
{
public:
    checker(const track_plan& plan, const Ctrack_design& design, const vehicle_size& car)
        : plan(plan),
          d(design),
          car(car),
          min_radius_mm(tightest_bend_mm(car)),
          min_gap_mm(narrowest_walls_mm(car))
    {
    }

    track_report run()
    {
        closes();
        bends();
        crossings();
        walls();
        floor();
        start();
        stands_on_loop("arch", plan.layout.arch_at);
        stands_on_loop("start_line", plan.layout.start_line_at);
        stands_on_loop("finish_line", plan.layout.finish_line_at);
        gate();
        arch_clears_car();
        return report;
    }

private:
    const std::string& name(std::size_t piece) const
    {
        static const std::string unknown = "a piece";
        return piece < plan.piece_names.size() ? plan.piece_names[piece] : unknown;
    }
    const std::string& name_at(double progress_mm) const { return name(d.piece_at(progress_mm)); }
    // A piece's name inside a sentence: "at piece 9", "between points 7 and 8".
    static std::string place(const std::string& name)
    {
        return name.compare(0, 5, "piece") == 0 ? "at " + name : name;
    }

    void fault(const std::string& line) { report.faults.push_back(line); }

    void closes()
    {
        const std::size_t last = d.pieces().size() - 1;
        double turn = 0;
        for (const Ctrack_design::piece& p : d.pieces())
            turn += p.turn_degrees;
        if (std::fabs(std::fabs(turn) - 360) > limits::closing_heading_deg)
        {
            fault(name(last) + ": the loop does not close: its pieces turn " + mm(turn) +
                  " degrees in all (right less left), a loop turns 360 to the right or 360 to the left");
            return;
        }
        const Ctrack_design::sample end = d.loop_end();
        const double gap = std::hypot(end.position.x - d.origin().x, end.position.z - d.origin().z);
        if (gap > limits::closing_gap_mm)
            fault(name(last) + ": the loop does not close: it ends " + mm(gap) + " mm from where it begins");
        else if (std::fabs(end.half_width_mm - d.half_width()) > limits::closing_gap_mm)
            fault(name(last) + ": the loop does not close smoothly: the corridor ends " +
                  mm(2 * end.half_width_mm) + " mm wide and begins " + mm(2 * d.half_width()) + " mm wide");
    }

    void bends()
    {
        double width = d.half_width();
        for (std::size_t i = 0; i < d.pieces().size(); ++i)
        {
            const Ctrack_design::piece& p = d.pieces()[i];
            const double start_width = width;
            if (p.end_half_width_mm > 0)
                width = p.end_half_width_mm;
            if (p.turn_degrees == 0)
                continue;
            const double widest = std::max(start_width, width);
            if (p.radius_mm < min_radius_mm)
                fault(name(i) + ": a bend of " + mm(p.radius_mm) +
                      " mm radius is tighter than the car can follow at all (" + mm(min_radius_mm) +
                      " mm: its full-lock path at walking pace, 1 m/s, is " + mm(car.full_lock_radius_mm) +
                      " mm, and its footprint " + mm(car.footprint_width_mm) + " mm wide)");
            else if (p.radius_mm <= widest)
                fault(name(i) + ": a bend of " + mm(p.radius_mm) + " mm radius in a corridor " + mm(widest) +
                      " mm to either side of the centre line: its inner wall would fold over itself");
            else if (p.radius_mm < car.cornering_radius_mm)
                report.warnings.push_back(name(i) + ": a bend of " + mm(p.radius_mm) +
                                          " mm radius is tighter than the basic autopilot follows (about " +
                                          mm(car.cornering_radius_mm) + " mm at its cornering speed)");
        }
    }

    void crossings()
    {
        const std::vector<Ctrack_design::sample>& s = d.samples();
        std::vector<point> line;
        for (const Ctrack_design::sample& sample : s)
            line.push_back(sample.position);
        const std::vector<segment> chords = ring_segments(line, s);
        segment_grid grid(chords);
        const std::size_t n = chords.size();
        for (std::size_t i = 0; i < n && report.faults.empty(); ++i)
        {
            const segment& a = chords[i];
            grid.near(std::min(a.a.x, a.b.x), std::min(a.a.z, a.b.z), std::max(a.a.x, a.b.x),
                      std::max(a.a.z, a.b.z),
                      [&](std::size_t j)
                      {
                          const std::size_t apart = (j + n - i) % n;
                          if (j <= i || apart <= 1 || apart >= n - 1 || !properly_cross(a, chords[j]))
                              return;
                          if (!report.faults.empty())
                              return;  // the first crossing is the one named
                          const std::string first = name_at(a.progress_mm),
                                            second = name_at(chords[j].progress_mm);
                          fault(first + ": the centre line crosses itself here" +
                                (first == second ? std::string() : " and " + place(second)));
                      });
        }
    }

    void walls()
    {
        if (!report.faults.empty())
            return;  // a loop that does not close or crosses itself has walls to match
        // Nor is a loop whose walls leave the floor probed (floor() names
        // it): on the floor a track spans at most 60 m, which bounds the
        // probes' work; a loop of 10000 straights of 100 m would be probed
        // every 50 mm for a thousand kilometres.
        if (off_floor())
            return;
        const std::vector<Ctrack_design::sample>& s = d.samples();
        std::vector<segment> faces = ring_segments(d.inner_wall(), s);
        const std::vector<segment> outer = ring_segments(d.outer_wall(), s);
        faces.insert(faces.end(), outer.begin(), outer.end());
        segment_grid grid(faces);
        grid_of_walls = &grid;
        wall_faces = &faces;

        // The corridor is probed across every 50 mm along the centre line's
        // chords (the walls are the chords' offsets): a probe's walls are its
        // own leg's, at its half width, unless another part of the loop
        // reaches in. Its own walls can come closer only by the chords'
        // sagitta, which the tolerance allows for.
        const double probe_step_mm = 50;
        const std::size_t n = s.size();
        std::size_t piece = 0;
        double piece_end = d.pieces().empty() ? 0 : d.pieces()[0].length_mm;
        for (std::size_t k = 0; k < n; ++k)
        {
            const Ctrack_design::sample& a = s[k];
            const Ctrack_design::sample& b = s[(k + 1) % n];
            while (piece + 1 < d.pieces().size() && a.progress_mm >= piece_end - 1e-9)
                piece_end += d.pieces()[++piece].length_mm;
            const double chord = std::hypot(b.position.x - a.position.x, b.position.z - a.position.z);
            const int steps = std::max(1, static_cast<int>(std::ceil(chord / probe_step_mm)));
            for (int j = 0; j < steps; ++j)
            {
                const double f = static_cast<double>(j) / steps;
                const point p{a.position.x + (b.position.x - a.position.x) * f,
                              a.position.z + (b.position.z - a.position.z) * f};
                const double dx = a.dir_x + (b.dir_x - a.dir_x) * f, dz = a.dir_z + (b.dir_z - a.dir_z) * f;
                const double norm = std::hypot(dx, dz);
                const point right{dz / norm, -dx / norm};
                const double hw = a.half_width_mm + (b.half_width_mm - a.half_width_mm) * f;
                if (!probe(p, right, hw, piece))
                {
                    grid_of_walls = nullptr;
                    wall_faces = nullptr;
                    return;
                }
            }
        }
        grid_of_walls = nullptr;
        wall_faces = nullptr;
    }

    // False once a fault is found there.
    bool probe(const point& p, const point& right, double hw, std::size_t piece)
    {
        if (2 * hw < min_gap_mm)
        {
            fault(name(piece) + ": the walls are " + mm(2 * hw) + " mm apart, closer than the car's " +
                  mm(min_gap_mm) + " mm footprint");
            return false;
        }
        const double tolerance = 1 + 1e-3 * hw;
        double nearest[2];
        double nearest_progress[2] = {0, 0};
        const point directions[2] = {right, {-right.x, -right.z}};
        for (int side = 0; side < 2; ++side)
        {
            const point& dir = directions[side];
            const double reach = hw + tolerance;
            nearest[side] = std::numeric_limits<double>::infinity();
            const point far{p.x + dir.x * reach, p.z + dir.z * reach};
            grid_of_walls->near(std::min(p.x, far.x), std::min(p.z, far.z), std::max(p.x, far.x),
                                std::max(p.z, far.z),
                                [&](std::size_t i)
                                {
                                    const double t = ray_hit(p, dir, (*wall_faces)[i]);
                                    if (t < nearest[side])
                                    {
                                        nearest[side] = t;
                                        nearest_progress[side] = (*wall_faces)[i].progress_mm;
                                    }
                                });
        }
        for (int side = 0; side < 2; ++side)
        {
            if (nearest[side] >= hw - tolerance)
                continue;
            const double gap = std::min(nearest[0], hw) + std::min(nearest[1], hw);
            const std::string other = name_at(nearest_progress[side]);
            const std::string wall = other == name(piece) ? "its own wall" : "a wall " + place(other);
            if (gap < min_gap_mm)
                fault(name(piece) + ": the walls are " + mm(gap) + " mm apart where " + wall +
                      " reaches into the corridor, closer than the car's " + mm(min_gap_mm) +
                      " mm footprint");
            else
                fault(name(piece) + ": the walls cross: " + wall + " reaches into the corridor here");
            return false;
        }
        return true;
    }

    // The first point of a wall's back face (the right wall's first) that
    // lies off the floor; false when none does.
    bool off_floor(point* where = nullptr) const
    {
        for (const double side : {1.0, -1.0})
            for (const point& p : d.wall_line(side, d.wall_thickness()))
                if (std::fabs(p.x) > limits::floor_half_side_mm ||
                    std::fabs(p.z) > limits::floor_half_side_mm)
                {
                    if (where)
                        *where = p;
                    return true;
                }
        return false;
    }

    void floor()
    {
        point p;
        if (off_floor(&p))
        {
            fault(name_at(d.progress(p.x, p.z)) + ": the walls leave the floor, " +
                  mm(2 * limits::floor_half_side_mm / 1000) + " x " +
                  mm(2 * limits::floor_half_side_mm / 1000) +
                  " m around the world's origin (the track spans too far from its start)");
        }
    }

    void start()
    {
        const double x = track_layout::start_x, z = track_layout::start_z;
        const double l = car.footprint_length_mm / 2, w = car.footprint_width_mm / 2;
        const point corners[4] = {{x - l, z - w}, {x - l, z + w}, {x + l, z + w}, {x + l, z - w}};
        for (const point& c : corners)
            if (!d.inside_corridor(c.x, c.z))
            {
                fault("start: the car at its start pose does not fit between the walls");
                return;
            }
        if (std::fabs(plan.start_heading_off_line_deg) > limits::max_start_off_line_deg)
            fault("start: its heading is " + mm(std::fabs(plan.start_heading_off_line_deg)) +
                  " degrees off the centre line's direction there (at most " +
                  mm(limits::max_start_off_line_deg) + ")");
    }

    void stands_on_loop(const char* what, const point& at)
    {
        const Ctrack_design::projection on = d.project(at.x, at.z);
        const double hw = d.half_width_at(on.progress_mm);
        if (std::fabs(on.offset_mm) > hw)
            fault(std::string(what) + ": it is " + mm(std::fabs(on.offset_mm)) +
                  " mm from the centre line, beyond the corridor (" + mm(hw) +
                  " mm to either side): it does not stand on the loop");
    }

    void gate()
    {
        if (!report.faults.empty())
            return;
        const Ctrack_design::box gate = d.arch_bounds();
        const double arch_progress = d.progress(d.arch_centre().x, d.arch_centre().z);
        // A point of the arch's own leg under the box lies no farther along
        // the loop from it than the box's half diagonal and a half width.
        const double own =
            std::hypot(gate.max_x - gate.min_x, gate.max_z - gate.min_z) / 2 + d.max_half_width();
        const double step = 50;
        for (double x = gate.min_x; x <= gate.max_x; x += step)
            for (double z = gate.min_z; z <= gate.max_z; z += step)
                if (d.inside_corridor(x, z))
                {
                    const double progress = d.progress(x, z);
                    if (loop_distance(progress, arch_progress, d.length()) > own)
                    {
                        fault("arch: its box, the lap gate, also covers the corridor " +
                              place(name_at(progress)) + ", so the car would pass the gate twice a lap");
                        return;
                    }
                }
    }

    // The arch's beam (its last part) over the car's top.
    void arch_clears_car()
    {
        const double clear_mm = d.arch_parts().back().min_y;
        if (clear_mm <= car.height_mm)
            fault("arch: its beam is " + mm(clear_mm) + " mm above the floor, not above the car's top (" +
                  mm(car.height_mm) + " mm): the car cannot pass under it");
    }

    const track_plan& plan;
    const Ctrack_design& d;
    const vehicle_size car;
    const double min_radius_mm;  // the tightest bend the car follows
    const double min_gap_mm;     // the least room between the walls
    track_report report;
    segment_grid* grid_of_walls = nullptr;
    const std::vector<segment>* wall_faces = nullptr;
};
}  // namespace

track_report check_track(const track_plan& plan, const Ctrack_design& design)
{
    return check_track(plan, design, model_car_size);
}

track_report check_track(const track_plan& plan, const Ctrack_design& design, const vehicle_size& vehicle)
{
    return checker(plan, design, vehicle).run();
}
