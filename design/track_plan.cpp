#include "design/track_plan.h"

#include <cmath>

#include "world/track_layout.h"

namespace
{
const double pi = 3.14159265358979323846;

double radians(double degrees)
{
    return degrees * pi / 180.0;
}

double degrees(double radians)
{
    return radians * 180.0 / pi;
}

// An angle brought into (-pi, pi].
double wrapped(double a)
{
    a = std::fmod(a, 2 * pi);
    if (a > pi)
        a -= 2 * pi;
    if (a <= -pi)
        a += 2 * pi;
    return a;
}

struct vec
{
    double x, z;
};

vec operator-(vec a, vec b)
{
    return {a.x - b.x, a.z - b.z};
}
double dot(vec a, vec b)
{
    return a.x * b.x + a.z * b.z;
}
// > 0 when b lies counter-clockwise of a in (x, z): a left turn from a to b.
double cross(vec a, vec b)
{
    return a.x * b.z - a.z * b.x;
}
vec unit(vec a)
{
    const double n = std::hypot(a.x, a.z);
    return {a.x / n, a.z / n};
}

std::string point_pair(std::size_t i, std::size_t n)
{
    return "between points " + std::to_string(i + 1) + " and " + std::to_string((i + 1) % n + 1);
}

// The arc (or straight) from a with tangent ta to b, as a design piece;
// the tangent it ends with in tb.
Ctrack_design::piece arc_between(vec a, vec ta, vec b, vec& tb, double end_half_width)
{
    const vec chord = b - a;
    const double length = std::hypot(chord.x, chord.z);
    tb = ta;
    if (length < 1e-9)
        return {0, 0, 0, end_half_width};
    const double phi = std::atan2(cross(ta, chord), dot(ta, chord));
    // The end tangent mirrors the start one about the chord.
    const vec c = unit(chord);
    const double along = dot(c, ta);
    tb = {2 * along * c.x - ta.x, 2 * along * c.z - ta.z};
    if (std::fabs(phi) < 1e-9)
        return {length, 0, 0, end_half_width};
    // A counter-clockwise turn raises the heading: a left turn, < 0 here.
    const double radius = length / (2 * std::fabs(std::sin(phi)));
    return {0, radius, -degrees(2 * phi), end_half_width};
}

// False with one line in error when the pieces turn more than the cap in
// all; line(k) is the file's line that made piece k.
template <class Line>
bool turn_within_cap(const std::vector<Ctrack_design::piece>& pieces, const std::vector<std::string>& names,
                     const Line& line, std::string& error)
{
    double turned = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k)
    {
        turned += std::fabs(pieces[k].turn_degrees);
        if (turned > description_limits::max_total_turn_deg)
        {
            error = "line " + std::to_string(line(k)) + ": " + names[k] + ": the pieces up to here turn " +
                    std::to_string(std::lround(turned)) +
                    " degrees in all, left and right together; a track turns at most " +
                    std::to_string(std::lround(description_limits::max_total_turn_deg)) + " (100 full turns)";
            return false;
        }
    }
    return true;
}

bool points_chain(const track_description& d, Ctrack_design::layout& out, std::vector<std::string>& names,
                  std::string& error)
{
    const std::vector<track_description::centre_point>& p = d.points;
    const std::size_t n = p.size();
    const auto at = [&](std::size_t i)
    {
        return vec{p[i % n].x_mm, p[i % n].z_mm};
    };
    const auto half_width = [&](std::size_t i)
    {
        return (p[i % n].width_mm > 0 ? p[i % n].width_mm : d.width_mm) / 2;
    };
    for (std::size_t i = 0; i < n; ++i)
    {
        const vec step = at(i + 1) - at(i);
        if (std::hypot(step.x, step.z) < 1)
        {
            error = "line " + std::to_string(p[(i + 1) % n].line) + ": point " +
                    std::to_string((i + 1) % n + 1) + " is less than 1 mm from point " +
                    std::to_string(i + 1);
            return false;
        }
    }
    // The tangent at each point: along the chord between its neighbours.
    std::vector<vec> tangent(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const vec chord = at(i + 1) - at(i + n - 1);
        if (std::hypot(chord.x, chord.z) < 1)
        {
            error = "line " + std::to_string(p[i].line) + ": point " + std::to_string(i + 1) +
                    ": the centre line turns back on itself there (its neighbours are in one place)";
            return false;
        }
        tangent[i] = unit(chord);
    }
    out.origin = {at(0).x, at(0).z};
    out.heading_degrees = degrees(std::atan2(tangent[0].z, tangent[0].x));
    out.half_width_mm = half_width(0);
    out.pieces.clear();
    names.clear();
    // The point each piece leaves from (a pair gives one piece or two).
    std::vector<std::size_t> from_point;
    for (std::size_t i = 0; i < n; ++i)
    {
        // The biarc of equal tangent lengths d: P0 + d t0 and P1 - d t1 are
        // 2d apart, and the arcs meet half-way between them.
        const vec p0 = at(i), p1 = at(i + 1), t0 = tangent[i], t1 = tangent[(i + 1) % n];
        const vec v = p1 - p0;
        const vec t{t0.x + t1.x, t0.z + t1.z};
        const double parallel = 2 * (1 - dot(t0, t1));
        vec junction{(p0.x + p1.x) / 2, (p0.z + p1.z) / 2};
        if (parallel < 1e-12)
        {
            // Parallel tangents: a straight when the chord runs along them,
            // else an S of two arcs meeting half-way (the limit of the
            // junction below as the tangents meet).
            if (std::fabs(cross(t0, v)) < 1e-9 * std::hypot(v.x, v.z) && dot(v, t1) > 0)
            {
                out.pieces.push_back({std::hypot(v.x, v.z), 0, 0, half_width(i + 1)});
                names.push_back(point_pair(i, n));
                from_point.push_back(i);
                continue;
            }
        }
        else
        {
            const double dist =
                (-dot(v, t) + std::sqrt(dot(v, t) * dot(v, t) + parallel * dot(v, v))) / parallel;
            junction = {(p0.x + p1.x + dist * (t0.x - t1.x)) / 2, (p0.z + p1.z + dist * (t0.z - t1.z)) / 2};
        }
        vec tj, t_end;
        const double first_length = std::hypot(junction.x - p0.x, junction.z - p0.z);
        const double second_length = std::hypot(p1.x - junction.x, p1.z - junction.z);
        const double share = first_length / (first_length + second_length);
        const double w0 = half_width(i), w1 = half_width(i + 1);
        out.pieces.push_back(arc_between(p0, t0, junction, tj, w0 + (w1 - w0) * share));
        out.pieces.push_back(arc_between(junction, unit(tj), p1, t_end, w1));
        names.push_back(point_pair(i, n));
        names.push_back(point_pair(i, n));
        from_point.insert(from_point.end(), 2, i);
    }
    for (std::size_t k = 0; k < out.pieces.size(); ++k)
    {
        const Ctrack_design::piece& piece = out.pieces[k];
        if (!std::isfinite(piece.length_mm) || !std::isfinite(piece.radius_mm) ||
            !std::isfinite(piece.turn_degrees) || piece.radius_mm > 1e12)
        {
            error = "line " + std::to_string(p[from_point[k]].line) + ": " + names[k] +
                    ": the centre line cannot be smoothed through these points";
            return false;
        }
    }
    return turn_within_cap(
        out.pieces, names, [&](std::size_t k) { return p[from_point[k]].line; }, error);
}

// A floor point moved by the plan's motion.
struct motion
{
    double c, s;      // cosine and sine of the turn
    vec from, to;     // the start pose's point before and after
    double turn_rad;  // added to every heading

    Ctrack_design::point operator()(double x, double z) const
    {
        const double dx = x - from.x;
        const double dz = z - from.z;
        return {to.x + c * dx - s * dz, to.z + s * dx + c * dz};
    }
};
}  // namespace

bool description_chain(const track_description& d, Ctrack_design::layout& out,
                       std::vector<std::string>& names, std::string& error)
{
    if (d.from_points)
        return points_chain(d, out, names, error);
    out.origin = {d.origin.x_mm, d.origin.z_mm};
    out.heading_degrees = d.origin.heading_deg;
    out.half_width_mm = d.width_mm / 2;
    out.pieces.clear();
    names.clear();
    for (std::size_t i = 0; i < d.pieces.size(); ++i)
    {
        const track_description::piece& p = d.pieces[i];
        const double end_half_width = p.width_mm / 2;
        if (p.radius_mm > 0)
            out.pieces.push_back({0, p.radius_mm, p.turn_deg, end_half_width});
        else
            out.pieces.push_back({p.closing ? Ctrack_design::closing : p.straight_mm, 0, 0, end_half_width});
        names.push_back("piece " + std::to_string(i + 1));
    }
    return turn_within_cap(
        out.pieces, names, [&](std::size_t k) { return d.pieces[k].line; }, error);
}

bool plan_track(const track_description& d, track_plan& out, std::string& error)
{
    out = track_plan();
    Ctrack_design::layout chain;
    if (!description_chain(d, chain, out.piece_names, error))
        return false;

    std::vector<std::size_t> closing;
    for (std::size_t i = 0; i < chain.pieces.size(); ++i)
        if (chain.pieces[i].turn_degrees == 0 && chain.pieces[i].length_mm == Ctrack_design::closing)
            closing.push_back(i);
    const auto line_of = [&](std::size_t i)
    {
        return "line " + std::to_string(d.pieces[i].line) + ": ";
    };
    if (closing.size() == 1 || closing.size() > 2)
    {
        const std::size_t named = closing[closing.size() == 1 ? 0 : 2];
        error = line_of(named) + out.piece_names[named] + ": " +
                (closing.size() == 1 ? std::string("the only closing straight")
                                     : "a closing straight of " + std::to_string(closing.size())) +
                ": a loop takes none or exactly two (their lengths are solved so that it closes)";
        return false;
    }
    double first, second;
    if (closing.size() == 2 && !Ctrack_design::closing_lengths(chain, first, second))
    {
        error = line_of(closing[1]) + "pieces " + std::to_string(closing[0] + 1) + " and " +
                std::to_string(closing[1] + 1) +
                ": the closing straights are parallel, so no lengths of theirs close the loop";
        return false;
    }
    if (closing.size() == 2 && (first < 0 || second < 0))
    {
        const std::size_t named = closing[first < 0 ? 0 : 1];
        error = line_of(named) + out.piece_names[named] +
                ": the loop cannot close: this closing straight would be " +
                std::to_string(std::lround(first < 0 ? first : second)) +
                " mm long (the pieces around it leave it no room)";
        return false;
    }

    // The chain in its own frame: where the start is and which way it heads.
    const Ctrack_design local(chain);
    vec start{chain.origin.x, chain.origin.z};
    double start_heading = radians(chain.heading_degrees);
    if (d.has_start)
    {
        start = {d.start.x_mm, d.start.z_mm};
        start_heading = d.start.has_heading
                            ? radians(d.start.heading_deg)
                            : local.at(local.project(start.x, start.z).progress_mm).heading_radians;
    }
    const double start_progress = local.project(start.x, start.z).progress_mm;
    out.start_heading_off_line_deg =
        degrees(wrapped(start_heading - local.at(start_progress).heading_radians));

    const auto given_or_ahead = [&](bool given, const track_description::floor_point& p, double ahead_mm)
    {
        return given ? vec{p.x_mm, p.z_mm}
                     : vec{local.at(start_progress + ahead_mm).position.x,
                           local.at(start_progress + ahead_mm).position.z};
    };
    const vec arch = given_or_ahead(d.has_arch, d.arch, 1000);
    const vec start_line = given_or_ahead(d.has_start_line, d.start_line, 100);
    const vec finish_line = d.has_finish_line ? vec{d.finish_line.x_mm, d.finish_line.z_mm} : arch;

    // The start pose onto the simulator's: heading -X at its start point.
    motion m;
    m.turn_rad = radians(180) - start_heading;
    m.c = std::cos(m.turn_rad);
    m.s = std::sin(m.turn_rad);
    m.from = start;
    m.to = {track_layout::start_x, track_layout::start_z};

    out.layout = chain;
    out.layout.origin = m(chain.origin.x, chain.origin.z);
    out.layout.heading_degrees = chain.heading_degrees + degrees(m.turn_rad);
    out.layout.arch_at = m(arch.x, arch.z);
    out.layout.start_line_at = m(start_line.x, start_line.z);
    out.layout.finish_line_at = m(finish_line.x, finish_line.z);
    out.name = d.name;
    out.description = d.description;
    return true;
}
