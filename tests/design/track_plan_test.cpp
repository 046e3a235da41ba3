#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "design/Ctrack_design.h"
#include "design/track_description.h"
#include "design/track_plan.h"
#include "tests/support/description_cases.h"
#include "world/track_layout.h"

namespace
{
const double pi = 3.14159265358979323846;

track_description read(const std::string& text)
{
    track_description d;
    std::string error;
    EXPECT_TRUE(read_track_description(text, d, error)) << error;
    return d;
}

track_description default_description()
{
    std::ifstream in(std::string(REDEZE_SOURCE_DIR) + "/assets/tracks/default.json", std::ios::binary);
    return read(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

track_plan plan(const track_description& d)
{
    track_plan p;
    std::string error;
    EXPECT_TRUE(plan_track(d, p, error)) << error;
    return p;
}

// Every floor point of the description turned by degrees about the origin
// and shifted: the same track drawn in another frame.
track_description moved(track_description d, double degrees, double dx, double dz)
{
    const double c = std::cos(degrees * pi / 180), s = std::sin(degrees * pi / 180);
    const auto move = [&](double& x, double& z)
    {
        const double nx = c * x - s * z + dx, nz = s * x + c * z + dz;
        x = nx;
        z = nz;
    };
    move(d.origin.x_mm, d.origin.z_mm);
    d.origin.heading_deg += degrees;
    move(d.start.x_mm, d.start.z_mm);
    move(d.arch.x_mm, d.arch.z_mm);
    for (track_description::centre_point& p : d.points)
        move(p.x_mm, p.z_mm);
    return d;
}

TEST(TrackPlan, ADescriptionAtTheSimulatorsStartPoseIsNotMovedAtAll)
{
    const track_description d = default_description();
    const track_plan p = plan(d);
    const Ctrack_design::layout standard = Ctrack_design::default_layout();
    EXPECT_EQ(p.layout.origin.x, standard.origin.x);
    EXPECT_EQ(p.layout.origin.z, standard.origin.z);
    EXPECT_EQ(p.layout.heading_degrees, standard.heading_degrees);
    EXPECT_EQ(p.layout.arch_at.x, standard.arch_at.x);
    EXPECT_EQ(p.layout.arch_at.z, standard.arch_at.z);
    EXPECT_EQ(p.layout.start_line_at.x, track_layout::green_line.x);
    EXPECT_EQ(p.layout.finish_line_at.x, track_layout::red_line.x);
    ASSERT_EQ(p.layout.pieces.size(), standard.pieces.size());
    for (std::size_t i = 0; i < standard.pieces.size(); ++i)
    {
        EXPECT_EQ(p.layout.pieces[i].length_mm, standard.pieces[i].length_mm) << i;
        EXPECT_EQ(p.layout.pieces[i].radius_mm, standard.pieces[i].radius_mm) << i;
        EXPECT_EQ(p.layout.pieces[i].turn_degrees, standard.pieces[i].turn_degrees) << i;
        EXPECT_EQ(p.piece_names[i], "piece " + std::to_string(i + 1));
    }
}

TEST(TrackPlan, TheSameTrackInAnyFrameLandsOnTheSameWorldPlace)
{
    const Ctrack_design standard;
    for (const double degrees : {37.0, -90.0, 180.0, 251.5})
    {
        const track_plan p = plan(moved(default_description(), degrees, -12345, 678));
        const Ctrack_design d(p.layout);
        ASSERT_EQ(d.samples().size(), standard.samples().size()) << degrees;
        for (std::size_t i = 0; i < d.samples().size(); ++i)
        {
            EXPECT_NEAR(d.samples()[i].position.x, standard.samples()[i].position.x, 1e-6)
                << degrees << " " << i;
            EXPECT_NEAR(d.samples()[i].position.z, standard.samples()[i].position.z, 1e-6)
                << degrees << " " << i;
        }
        EXPECT_NEAR(d.arch_centre().x, standard.arch_centre().x, 1e-6);
        EXPECT_NEAR(d.start_line().centre.x, standard.start_line().centre.x, 1e-6);
    }
}

TEST(TrackPlan, TheStartPoseBecomesTheSimulatorsAndTheLinesDefaultAheadOfIt)
{
    // The oval's start 1000 mm along its first straight, 200 mm right of the
    // centre line, without lines or arch: those stand 100 and 1000 mm ahead.
    track_description d = read(sound_description());
    d.start = {1000, -200, 0, false};
    d.has_start_line = d.has_finish_line = d.has_arch = false;
    const Ctrack_design design(plan(d).layout);
    const Ctrack_design::projection start = design.project(track_layout::start_x, track_layout::start_z);
    EXPECT_NEAR(start.offset_mm, 200, 1e-6);
    EXPECT_NEAR(start.progress_mm, 1000, 1e-6);
    const Ctrack_design::sample there = design.at(start.progress_mm);
    EXPECT_NEAR(there.dir_x, -1, 1e-12) << "heading -X";
    EXPECT_NEAR(design.progress(design.start_line().centre.x, design.start_line().centre.z), 1100, 1e-6);
    EXPECT_NEAR(design.progress(design.arch_centre().x, design.arch_centre().z), 2000, 1e-6);
    EXPECT_NEAR(design.finish_line().centre.x, design.arch_centre().x, 1e-9) << "under the arch";

    // Without a start the car starts at the origin.
    d.has_start = false;
    const Ctrack_design at_origin(plan(d).layout);
    EXPECT_NEAR(at_origin.origin().x, track_layout::start_x, 1e-9);
    EXPECT_NEAR(at_origin.origin().z, track_layout::start_z, 1e-9);
}

TEST(TrackPlan, PointsAreJoinedByArcsThroughEveryPointWithoutAKink)
{
    const track_description d = read(sound_points_description());
    Ctrack_design::layout chain;
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(description_chain(d, chain, names, error)) << error;
    ASSERT_EQ(chain.pieces.size(), 2 * d.points.size());
    EXPECT_EQ(names[0], "between points 1 and 2");
    EXPECT_EQ(names.back(), "between points 7 and 1");
    const Ctrack_design design(chain);
    double along = 0;
    for (std::size_t i = 0; i < d.points.size(); ++i)
    {
        const Ctrack_design::sample s = design.at(along);
        EXPECT_NEAR(s.position.x, d.points[i].x_mm, 1e-6) << i;
        EXPECT_NEAR(s.position.z, d.points[i].z_mm, 1e-6) << i;
        const double width = d.points[i].width_mm > 0 ? d.points[i].width_mm : d.width_mm;
        EXPECT_NEAR(s.half_width_mm, width / 2, 1e-6) << i;
        along += design.pieces()[2 * i].length_mm + design.pieces()[2 * i + 1].length_mm;
    }
    // One left turn in all, smoothly: every sample's direction is within
    // the samples' 3 degrees of the next.
    double turn = 0;
    for (const Ctrack_design::piece& p : design.pieces())
        turn += p.turn_degrees;
    EXPECT_NEAR(turn, -360, 1e-6);
    EXPECT_EQ(design.turn_sign(), -1);
    const std::vector<Ctrack_design::sample>& s = design.samples();
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const Ctrack_design::sample& a = s[i];
        const Ctrack_design::sample& b = s[(i + 1) % s.size()];
        EXPECT_GT(a.dir_x * b.dir_x + a.dir_z * b.dir_z, std::cos(3.001 * pi / 180)) << i;
    }
}

TEST(TrackPlan, ALoopTurningLeftHasItsInsideOnTheLeft)
{
    const Ctrack_design oval(plan(read(sound_description())).layout);
    EXPECT_EQ(oval.turn_sign(), -1);
    // The start heads -X with the loop's inside to its left, towards -Z.
    EXPECT_TRUE(oval.inside_corridor(track_layout::start_x, track_layout::start_z + 600));
    EXPECT_TRUE(oval.inside_corridor(track_layout::start_x, track_layout::start_z - 600));
    EXPECT_FALSE(oval.inside_corridor(track_layout::start_x, track_layout::start_z - 1500)) << "the island";
    EXPECT_FALSE(oval.inside_corridor(track_layout::start_x, track_layout::start_z + 800))
        << "beyond the wall";
    EXPECT_NEAR(oval.inner_wall().front().z, track_layout::start_z - 700, 1e-6);
}
}  // namespace
