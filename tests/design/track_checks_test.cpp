#include <gtest/gtest.h>

#include <string>

#include "design/track_build.h"
#include "design/track_checks.h"
#include "tests/support/description_cases.h"
#include "tests/support/track_checks.h"

namespace
{
track_report report_of(const std::string& text)
{
    track_description d;
    track_plan plan;
    std::string error;
    EXPECT_TRUE(read_track_description(text, d, error)) << error;
    EXPECT_TRUE(plan_track(d, plan, error)) << error;
    return check_track(plan, Ctrack_design(plan.layout));
}

std::string with_radius(double radius)
{
    std::string text = sound_description();
    for (std::size_t at; (at = text.find("\"radius_mm\": 1500")) != std::string::npos;)
        text.replace(at, 17, "\"radius_mm\": " + std::to_string(radius));
    return text;
}

TEST(TrackChecks, TheLimitsAreTheCarsOwn)
{
    EXPECT_EQ(track_check_limits::min_radius_mm, 0.2 * 1000 + 350 + 180);
    EXPECT_EQ(track_check_limits::min_gap_mm, 248);
}

TEST(TrackChecks, SoundTracksHaveNeitherFaultsNorWarnings)
{
    for (const track_entry& entry : builtin_tracks())
    {
        track_plan plan;
        plan.layout = entry.layout;
        const track_report r = check_track(plan, Ctrack_design(entry.layout));
        EXPECT_TRUE(r.faults.empty()) << entry.name << ": " << r.faults.front();
        EXPECT_TRUE(r.warnings.empty()) << entry.name;
    }
    for (const std::string& text : {sound_description(), sound_points_description()})
    {
        const track_report r = report_of(text);
        EXPECT_TRUE(r.faults.empty()) << r.faults.front();
    }
}

TEST(TrackChecks, BendsAreJudgedAtTheCarsAndTheAutopilotsRadii)
{
    struct row
    {
        double radius;
        bool fault;
        bool warning;
    } const rows[] = {{729.9, true, false}, {730, false, true}, {1079.9, false, true}, {1080, false, false}};
    for (const row& r : rows)
    {
        // A corridor narrow enough for the tightest of these bends.
        std::string text = with_radius(r.radius);
        text.replace(text.find("\"width_mm\": 1400"), 16, "\"width_mm\": 1000");
        const track_report report = report_of(text);
        EXPECT_EQ(!report.faults.empty(), r.fault) << r.radius;
        EXPECT_EQ(report.warnings.size(), r.warning ? 2u : 0u) << r.radius;
    }
}

TEST(TrackChecks, BuildingASoundTrackMakesItsMembersAndAFaultyOneNone)
{
    built_track track;
    std::string error;
    ASSERT_TRUE(build_track_text(sound_description(), track, error)) << error;
    ASSERT_TRUE(track.design);
    EXPECT_EQ(track.members.size(), 7u) << "five meshes, the red line's own and the centre line";
    EXPECT_EQ(track.members.back().name, "centre_line.txt");
    ASSERT_FALSE(build_track_text(with_radius(600), track, error));
    EXPECT_TRUE(track.members.empty());
    EXPECT_EQ(error.rfind("piece 2: a bend of 600 mm radius", 0), 0u) << error;
}

TEST(TrackChecks, AFinishLineAwayFromTheSharedMeshGetsItsOwn)
{
    // The oval's finish line is not 5900 mm down the start straight.
    built_track track;
    std::string error;
    ASSERT_TRUE(build_track_text(sound_description(), track, error)) << error;
    EXPECT_FALSE(finish_line_shares_mesh(*track.design));
    bool own = false;
    for (const archive_member& m : track.members)
        own = own || m.name == "ligne rouge.STL";
    EXPECT_TRUE(own);
}
}  // namespace
