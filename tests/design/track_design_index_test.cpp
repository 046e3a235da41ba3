// Ctrack_design's queries find their piece by bisection and look only at
// the pieces and wall segments near a point (design/Cbox_tree.h): checked
// bit for bit against walks over every piece and segment, as the queries
// once were, on the built-in tracks, generated ones, a track of points and
// layouts of many short pieces.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "design/Ctrack_design.h"
#include "design/track_description.h"
#include "design/track_generator.h"
#include "design/track_plan.h"
#include "tests/support/description_cases.h"

namespace
{
using point = Ctrack_design::point;
using piece = Ctrack_design::piece;
const double pi = 3.14159265358979323846;

// The walk from the origin, as Ctrack_design once answered every query.
struct walk
{
    const Ctrack_design& d;
    double origin_heading;  // radians

    static void advance(point& position, double& heading, const piece& p, double along)
    {
        const double dx = std::cos(heading);
        const double dz = std::sin(heading);
        if (p.turn_degrees == 0)
        {
            position.x += along * dx;
            position.z += along * dz;
            return;
        }
        const double side = p.turn_degrees > 0 ? 1 : -1;
        const double rx = dz, rz = -dx;
        const double cx = position.x + side * p.radius_mm * rx;
        const double cz = position.z + side * p.radius_mm * rz;
        heading -= side * along / p.radius_mm;
        position = {cx - side * p.radius_mm * std::sin(heading), cz + side * p.radius_mm * std::cos(heading)};
    }

    Ctrack_design::sample at(double progress_mm) const
    {
        double s = std::fmod(progress_mm, d.length());
        if (s < 0)
            s += d.length();
        point position = d.origin();
        double heading = origin_heading;
        double width = d.half_width();
        double done = 0;
        const std::vector<piece>& pieces = d.pieces();
        for (std::size_t i = 0; i < pieces.size(); ++i)
        {
            const piece& p = pieces[i];
            const double end_width = p.end_half_width_mm > 0 ? p.end_half_width_mm : width;
            if (s - done <= p.length_mm || i + 1 == pieces.size())
            {
                const double along = std::clamp(s - done, 0.0, p.length_mm);
                advance(position, heading, p, along);
                if (end_width != width && p.length_mm > 0)
                    width += (end_width - width) * along / p.length_mm;
                break;
            }
            advance(position, heading, p, p.length_mm);
            width = end_width;
            done += p.length_mm;
        }
        return {position, std::cos(heading), std::sin(heading), s, width, heading};
    }

    std::size_t piece_at(double progress_mm) const
    {
        double s = std::fmod(progress_mm, d.length());
        if (s < 0)
            s += d.length();
        double done = 0;
        for (std::size_t i = 0; i < d.pieces().size(); ++i)
        {
            done += d.pieces()[i].length_mm;
            if (s < done - 1e-9)
                return i;
        }
        return d.pieces().size() - 1;
    }

    Ctrack_design::projection project(double x, double z) const
    {
        Ctrack_design::projection best{0, 0};
        double best_distance = std::numeric_limits<double>::infinity();
        point position = d.origin();
        double heading = origin_heading;
        double done = 0;
        for (const piece& p : d.pieces())
        {
            const double dx = std::cos(heading);
            const double dz = std::sin(heading);
            double along;
            if (p.turn_degrees == 0)
                along = std::clamp((x - position.x) * dx + (z - position.z) * dz, 0.0, p.length_mm);
            else
            {
                const double side = p.turn_degrees > 0 ? 1 : -1;
                const double cx = position.x + side * p.radius_mm * dz;
                const double cz = position.z - side * p.radius_mm * dx;
                const double start_angle = std::atan2(position.z - cz, position.x - cx);
                double swept = std::fmod(-side * (std::atan2(z - cz, x - cx) - start_angle), 2 * pi);
                if (swept < 0)
                    swept += 2 * pi;
                const double arc = std::fabs(p.turn_degrees) * pi / 180.0;
                if (swept > arc)
                    swept = (swept - arc < 2 * pi - swept) ? arc : 0;
                along = swept * p.radius_mm;
            }
            point q = position;
            double h = heading;
            advance(q, h, p, along);
            const double distance = std::hypot(x - q.x, z - q.z);
            if (distance < best_distance)
            {
                best_distance = distance;
                best = {std::fmod(done + along, d.length()),
                        (x - q.x) * std::sin(h) - (z - q.z) * std::cos(h)};
            }
            advance(position, heading, p, p.length_mm);
            done += p.length_mm;
        }
        return best;
    }

    static double segment_distance(const point& p, const point& a, const point& b)
    {
        const double ex = b.x - a.x;
        const double ez = b.z - a.z;
        const double len2 = ex * ex + ez * ez;
        double t = len2 > 0 ? ((p.x - a.x) * ex + (p.z - a.z) * ez) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        return std::hypot(p.x - (a.x + t * ex), p.z - (a.z + t * ez));
    }

    static double ring_distance(const std::vector<point>& ring, const point& p)
    {
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < ring.size(); ++i)
            best = std::min(best, segment_distance(p, ring[i], ring[(i + 1) % ring.size()]));
        return best;
    }

    static bool inside_ring(const std::vector<point>& ring, const point& p)
    {
        bool inside = false;
        for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        {
            const point& a = ring[i];
            const point& b = ring[j];
            if ((a.z > p.z) != (b.z > p.z) && p.x < (b.x - a.x) * (p.z - a.z) / (b.z - a.z) + a.x)
                inside = !inside;
        }
        return inside;
    }

    double wall_clearance(double x, double z) const
    {
        return std::min(ring_distance(d.inner_wall(), {x, z}), ring_distance(d.outer_wall(), {x, z}));
    }

    bool inside_corridor(double x, double z) const
    {
        return inside_ring(d.outer_wall(), {x, z}) && !inside_ring(d.inner_wall(), {x, z}) &&
               wall_clearance(x, z) > 0;
    }
};

bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string text_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct design_case
{
    std::string name;
    Ctrack_design::layout layout;
};

Ctrack_design::layout planned(const std::string& text)
{
    track_description d;
    track_plan plan;
    std::string error;
    EXPECT_TRUE(read_track_description(text, d, error)) << error;
    EXPECT_TRUE(plan_track(d, plan, error)) << error;
    return plan.layout;
}

std::vector<design_case> designs()
{
    std::vector<design_case> out{{"default", Ctrack_design::default_layout()}};
    for (const char* name : {"technical", "fast", "narrows"})
        out.push_back(
            {name, planned(text_of(std::string(REDEZE_SOURCE_DIR) + "/assets/tracks/" + name + ".json"))});
    for (const track_difficulty difficulty :
         {track_difficulty::easy, track_difficulty::medium, track_difficulty::hard})
        for (const std::uint32_t seed : {1u, 2024u})
        {
            const generated_track g = generate_track(seed, difficulty);
            out.push_back({g.description.name, g.track.plan.layout});
        }
    out.push_back({"points", planned(sound_points_description())});
    // A circle of 2000 pieces that meet at arc lengths no sum of the pieces
    // gives exactly, with tapers: the bisection's edges.
    Ctrack_design::layout many{{0, 0}, 0, 700, {}};
    for (int i = 0; i < 2000; ++i)
        many.pieces.push_back(i % 4 == 3 ? piece{0.1 + i * 1e-4, 0, 0, 600 + i % 7 * 10.0}
                                         : piece{0, 3000 + i % 3 * 0.3, 360.0 / 1500, 0});
    out.push_back({"many short pieces", many});
    return out;
}

TEST(TrackDesignIndex, EveryQueryGivesTheBitsOfTheWalkOverEveryPiece)
{
    for (const design_case& c : designs())
    {
        const Ctrack_design d(c.layout);
        const walk reference{d, c.layout.heading_degrees * pi / 180.0};
        // Arc lengths at every piece's start and the doubles beside it, and
        // between; then beyond the loop and before it.
        std::vector<double> lengths;
        double done = 0;
        for (const piece& p : d.pieces())
        {
            for (const double s : {done, std::nextafter(done, -1e300), std::nextafter(done, 1e300),
                                   done - 1e-9, done + p.length_mm / 3})
                lengths.push_back(s);
            done += p.length_mm;
        }
        for (const double s : {d.length(), -1.0, -d.length() * 2.5, d.length() * 7.25, 0.0})
            lengths.push_back(s);
        for (const double s : lengths)
        {
            const Ctrack_design::sample got = d.at(s), want = reference.at(s);
            ASSERT_TRUE(same_bits(got.position.x, want.position.x) &&
                        same_bits(got.position.z, want.position.z) &&
                        same_bits(got.heading_radians, want.heading_radians) &&
                        same_bits(got.half_width_mm, want.half_width_mm) &&
                        same_bits(got.progress_mm, want.progress_mm) && same_bits(got.dir_x, want.dir_x))
                << c.name << ": at(" << s << ")";
            ASSERT_EQ(d.piece_at(s), reference.piece_at(s)) << c.name << ": piece_at(" << s << ")";
        }
        // Floor points on, beside and off the track, at its pieces' ends too.
        std::vector<point> points;
        for (std::size_t i = 0; i < d.samples().size(); i += 1 + d.samples().size() / 300)
        {
            const Ctrack_design::sample& s = d.samples()[i];
            for (const double offset : {0.0, 0.5, -1.0, s.half_width_mm, -s.half_width_mm * 1.01, 2500.0})
                points.push_back({s.position.x + offset * s.dir_z, s.position.z - offset * s.dir_x});
        }
        for (const point& p : d.inner_wall())
            if (points.size() % 7 == 0 || &p == &d.inner_wall().front())
                points.push_back(p);
            else
                points.push_back({p.x + 1e-7, p.z});
        points.push_back({-40000, 12345});
        for (const point& p : points)
        {
            const Ctrack_design::projection got = d.project(p.x, p.z), want = reference.project(p.x, p.z);
            ASSERT_TRUE(same_bits(got.progress_mm, want.progress_mm) &&
                        same_bits(got.offset_mm, want.offset_mm))
                << c.name << ": project(" << p.x << ", " << p.z << ")";
            ASSERT_TRUE(same_bits(d.wall_clearance(p.x, p.z), reference.wall_clearance(p.x, p.z)))
                << c.name << ": wall_clearance(" << p.x << ", " << p.z << ")";
            ASSERT_EQ(d.inside_corridor(p.x, p.z), reference.inside_corridor(p.x, p.z))
                << c.name << ": inside_corridor(" << p.x << ", " << p.z << ")";
        }
    }
}
}  // namespace
