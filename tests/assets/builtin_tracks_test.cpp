#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "design/Ctrack_design.h"
#include "design/Ctrack_mesh.h"
#include "design/centre_line_text.h"
#include "design/track_members.h"
#include "tests/support/track_checks.h"
#include "world/track_layout.h"

namespace
{
using point = Ctrack_design::point;

const double pi = 3.14159265358979323846;

// Floor points every step_mm over a box's footprint, edges included.
std::vector<point> footprint_grid(double min_x, double min_z, double max_x, double max_z, double step_mm)
{
    std::vector<point> grid;
    for (double x = min_x; x <= max_x + 1e-9; x += step_mm)
        for (double z = min_z; z <= max_z + 1e-9; z += step_mm)
            grid.push_back({x, z});
    return grid;
}

// Distance between two arc lengths around a loop of the given length.
double loop_distance(double a, double b, double length)
{
    const double d = std::fmod(std::fabs(a - b), length);
    return std::min(d, length - d);
}

std::string test_name(const ::testing::TestParamInfo<track_entry>& info)
{
    return track_test_name(info.param.name);
}

// The built-in tracks are description files, assets/tracks/NAME.json, each
// named after its archive; the default comes first and is the track that
// Ctrack_design() describes, to the last sample.
TEST(BuiltinTracks, NamesAreUniqueValidAndTheDefaultComesFirst)
{
    std::set<std::string> names;
    for (const track_entry& entry : builtin_tracks())
    {
        EXPECT_TRUE(valid_track_name(entry.name)) << entry.name;
        EXPECT_TRUE(names.insert(entry.name).second) << "twice: " << entry.name;
        EXPECT_GT(entry.character.size(), 10u) << entry.name;
    }
    EXPECT_GE(names.size(), 4u);
    ASSERT_FALSE(builtin_tracks().empty());
    EXPECT_EQ(builtin_tracks().front().name, "default");
    for (const char* name : {"default", "technical", "fast", "narrows"})
        EXPECT_EQ(names.count(name), 1u) << name;

    const Ctrack_design listed(builtin_tracks().front().layout);
    const Ctrack_design standard;
    ASSERT_EQ(listed.samples().size(), standard.samples().size());
    for (std::size_t i = 0; i < listed.samples().size(); ++i)
    {
        EXPECT_EQ(listed.samples()[i].position.x, standard.samples()[i].position.x);
        EXPECT_EQ(listed.samples()[i].position.z, standard.samples()[i].position.z);
    }
}

class BuiltinTrack : public ::testing::TestWithParam<track_entry>
{
protected:
    BuiltinTrack() : design(GetParam().layout) {}
    const Ctrack_design design;
};

TEST_P(BuiltinTrack, LoopClosesSmoothlyAtItsStartingWidth)
{
    const Ctrack_design& d = design;
    const Ctrack_design::sample end = d.at(d.length() - 1e-9);
    const Ctrack_design::sample begin = d.at(0);
    EXPECT_NEAR(end.position.x, d.origin().x, 1e-6);
    EXPECT_NEAR(end.position.z, d.origin().z, 1e-6);
    EXPECT_NEAR(end.dir_x, begin.dir_x, 1e-9);
    EXPECT_NEAR(end.dir_z, begin.dir_z, 1e-9);
    EXPECT_NEAR(end.half_width_mm, begin.half_width_mm, 1e-6);

    double total_turn = 0;
    for (const Ctrack_design::piece& p : d.pieces())
    {
        // Closing straights solved to a negative length would fold the loop.
        EXPECT_GE(p.length_mm, 0);
        total_turn += p.turn_degrees;
    }
    EXPECT_NEAR(total_turn, 360, 1e-9) << "one right-hand loop";

    const std::vector<Ctrack_design::sample>& s = d.samples();
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const Ctrack_design::sample& a = s[i];
        const Ctrack_design::sample& b = s[(i + 1) % s.size()];
        EXPECT_GT(a.dir_x * b.dir_x + a.dir_z * b.dir_z,
                  std::cos((Ctrack_design::max_step_degrees + 1e-6) * pi / 180))
            << "sample " << i;
    }
}

// The basic autopilot's limits (track_laps_test drives it round every track).
TEST_P(BuiltinTrack, RadiiAndWidthsSuitTheBasicAutopilot)
{
    EXPECT_GE(design.min_radius(), 1200);
    EXPECT_GE(2 * design.min_half_width(), 1000);
    EXPECT_LE(2 * design.max_half_width(), 1600);
    // The painted white line stays on the floor of the corridor.
    EXPECT_GT(design.min_half_width(),
              Ctrack_design::white_line_offset + Ctrack_design::painted_line_width / 2 + 100);
    // Every centre-line point is its own leg's: no other leg comes closer
    // than its own walls, which may narrow just ahead or behind.
    for (const Ctrack_design::sample& s : design.samples())
    {
        double narrowest = s.half_width_mm;
        for (double along = -1500; along <= 1500; along += 100)
            narrowest = std::min(narrowest, design.half_width_at(s.progress_mm + along));
        const double clearance = design.wall_clearance(s.position.x, s.position.z);
        EXPECT_LE(clearance, s.half_width_mm + 1) << s.position.x << ", " << s.position.z;
        EXPECT_GE(clearance, narrowest - 1) << s.position.x << ", " << s.position.z;
    }
}

TEST_P(BuiltinTrack, WallLinesNeverCross)
{
    const Ctrack_design& d = design;
    const std::vector<std::vector<point>> rings = {d.wall_line(1, 0), d.wall_line(-1, 0),
                                                   d.wall_line(1, d.wall_thickness()),
                                                   d.wall_line(-1, d.wall_thickness())};
    EXPECT_EQ(ring_crossings(rings), 0);
}

TEST_P(BuiltinTrack, StartPoseHeadsMinusXOnAStraightWithTheGreenLineJustAhead)
{
    const Ctrack_design& d = design;
    const Ctrack_design::projection start = d.project(track_layout::start_x, track_layout::start_z);
    EXPECT_NEAR(start.offset_mm, 0, 1e-6);
    const Ctrack_design::sample at_start = d.at(start.progress_mm);
    EXPECT_NEAR(at_start.dir_x, -1, 1e-12);

    // From 100 mm behind the start to 300 mm past the green line the centre
    // line runs straight along z = start_z, the corridor at one width.
    const double green = track_layout::start_x - track_layout::green_line.x;
    EXPECT_GT(green, 0);
    EXPECT_LT(green, 500) << "just ahead";
    for (double along = -100; along <= green + 300; along += 25)
    {
        const Ctrack_design::sample s = d.at(start.progress_mm + along);
        EXPECT_NEAR(s.position.z, track_layout::start_z, 1e-6) << along;
        EXPECT_NEAR(s.position.x, track_layout::start_x - along, 1e-6) << along;
        EXPECT_NEAR(s.dir_x, -1, 1e-12) << along;
        EXPECT_EQ(s.half_width_mm, d.half_width_at(start.progress_mm)) << along;
    }
}

TEST_P(BuiltinTrack, ArchStandsAcrossOneStraightAndIsEnteredFromThatLegOnly)
{
    const Ctrack_design& d = design;
    const point centre = d.arch_centre();
    const Ctrack_design::projection on_line = d.project(centre.x, centre.z);
    EXPECT_NEAR(on_line.offset_mm, 0, 1e-6);
    const Ctrack_design::box gate = d.arch_bounds();

    // On a straight along X or Z that runs on under the whole gate.
    const Ctrack_design::sample there = d.at(on_line.progress_mm);
    const bool along_x = std::fabs(there.dir_x) > 1 - 1e-12;
    EXPECT_TRUE(along_x || std::fabs(there.dir_z) > 1 - 1e-12);
    const double half_depth = (along_x ? gate.max_x - gate.min_x : gate.max_z - gate.min_z) / 2;
    for (const double along : {-half_depth, half_depth})
    {
        const Ctrack_design::sample s = d.at(on_line.progress_mm + along);
        EXPECT_NEAR(along_x ? s.position.z : s.position.x, along_x ? centre.z : centre.x, 1e-6) << along;
    }

    // Every corridor point under the gate belongs to the arch's own leg, so
    // the car enters the box once per lap.
    int inside = 0;
    for (const point& p : footprint_grid(gate.min_x, gate.min_z, gate.max_x, gate.max_z, 25))
        if (d.inside_corridor(p.x, p.z))
        {
            ++inside;
            EXPECT_LT(loop_distance(d.progress(p.x, p.z), on_line.progress_mm, d.length()), 600)
                << p.x << ", " << p.z;
        }
    EXPECT_GT(inside, 0);

    // The posts stand clear of every wall and corridor; the beam spans the
    // corridor far above the car.
    for (std::size_t k = 0; k < 2; ++k)
    {
        const Ctrack_design::box post = d.arch_parts()[k].bounds();
        for (const point& p : footprint_grid(post.min_x, post.min_z, post.max_x, post.max_z, 10))
        {
            EXPECT_FALSE(d.inside_corridor(p.x, p.z)) << p.x << ", " << p.z;
            EXPECT_GT(d.wall_clearance(p.x, p.z), d.wall_thickness()) << p.x << ", " << p.z;
        }
    }
    EXPECT_GT(d.arch_parts()[2].min_y, 200);
}

TEST_P(BuiltinTrack, GreenAndRedLinesLieAcrossTheCorridorOrClearOfIt)
{
    // One mesh, "ligne.STL", built across the corridor at the green line and
    // shown again under the red line's node, shifted by the nodes' offset:
    // no built-in track needs a red line of its own.
    const Ctrack_design& d = design;
    EXPECT_TRUE(finish_line_shares_mesh(d));
    const Ctrack_mesh strip = Ctrack_mesh::cross_line(d.start_line(), 0);
    double min_x = 1e9, max_x = -1e9, min_z = 1e9, max_z = -1e9;
    for (const Ctrack_mesh::triangle& t : strip.triangles)
        for (const Ctrack_mesh::vec3& v : {t.a, t.b, t.c})
        {
            min_x = std::min(min_x, v.x);
            max_x = std::max(max_x, v.x);
            min_z = std::min(min_z, v.z);
            max_z = std::max(max_z, v.z);
        }
    struct row
    {
        const char* line;
        double shift_x;
        bool must_cross;
    } const rows[] = {
        {"green", 0, true},
        {"red", track_layout::red_line.x - track_layout::green_line.x, false},
    };
    for (const row& r : rows)
    {
        // Points within 1 mm of a corridor face count as on its edge.
        int on_floor = 0, elsewhere = 0;
        for (const point& p : footprint_grid(min_x + r.shift_x, min_z, max_x + r.shift_x, max_z, 10))
        {
            const double clearance = d.wall_clearance(p.x, p.z);
            if (d.inside_corridor(p.x, p.z) || clearance < 1)
                ++on_floor;
            else
            {
                ++elsewhere;
                EXPECT_GT(clearance, d.wall_thickness()) << r.line << " line meets a wall at " << p.x;
            }
        }
        const bool crosses = elsewhere == 0 && on_floor > 0;
        EXPECT_TRUE(crosses || on_floor == 0) << r.line << " line lies partly on the road";
        if (r.must_cross)
        {
            EXPECT_TRUE(crosses) << r.line << " line";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builtin, BuiltinTrack, ::testing::ValuesIn(builtin_tracks()), test_name);

}  // namespace
