#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "design/track_build.h"
#include "design/track_checks.h"
#include "tests/support/description_cases.h"
#include "tests/support/track_checks.h"
#include "tests/support/vehicle_sizes.h"

namespace
{
track_report report_of(const std::string& text, const vehicle_size& vehicle = model_car_size)
{
    track_description d;
    track_plan plan;
    std::string error;
    EXPECT_TRUE(read_track_description(text, d, error)) << error;
    EXPECT_TRUE(plan_track(d, plan, error)) << error;
    return check_track(plan, Ctrack_design(plan.layout), vehicle);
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

TEST(TrackChecks, ModelCarsSizeIsTheCarsOwnLimits)
{
    EXPECT_EQ(tightest_bend_mm(model_car_size), track_check_limits::min_radius_mm);
    EXPECT_EQ(narrowest_walls_mm(model_car_size), track_check_limits::min_gap_mm);
    EXPECT_EQ(model_car_size.cornering_radius_mm, track_check_limits::autopilot_radius_mm);
    EXPECT_EQ(model_car_size.footprint_width_mm, 180);
}

// The oval (1400 mm corridor, 1500 mm bends, the car 1000 mm into its start
// straight) judged for cars of every size: each limit is the car's.
TEST(TrackChecks, EachCheckJudgesTheCarItIsFor)
{
    struct row
    {
        const char* what;
        vehicle_size vehicle;  // footprint length, width, full lock, cornering, height
        const char* fault;     // the first fault's beginning, or "" for none
        const char* warning;   // likewise for the first warning
    } const rows[] = {
        {"model-car", model_car_size, "", ""},
        {"the 1/10 racer", builtin_vehicle_sizes()[1].size, "", ""},
        {"the 1/16 car", builtin_vehicle_sizes()[2].size, "", ""},
        {"a car that turns no tighter than the bends",
         {248, 180, 1320.1, 1400, 61},
         "piece 2: a bend of 1500 mm radius is tighter than the car can follow at all (1500.1 mm: its "
         "full-lock "
         "path at walking pace, 1 m/s, is 1320.1 mm, and its footprint 180 mm wide)",
         ""},
        {"a car that just follows them",
         {248, 180, 1320, 1600, 61},
         "",
         "piece 2: a bend of 1500 mm radius is tighter than the basic autopilot follows (about 1600 mm"},
        {"a car longer than the corridor is wide",
         {1400.1, 180, 550, 1080, 61},
         "piece 1: the walls are 1400 mm apart, closer than the car's 1400.1 mm footprint",
         ""},
        {"a car as wide as the corridor",
         {248, 1400, 50, 1080, 61},
         "start: the car at its start pose does not fit between the walls",
         ""},
        {"a car as tall as the arch's beam is high",
         {248, 180, 550, 1080, 460},
         "arch: its beam is 460 mm above the floor, not above the car's top (460 mm): the car cannot pass "
         "under "
         "it",
         ""},
        {"a car just below it", {248, 180, 550, 1080, 459.9}, "", ""},
    };
    for (const row& r : rows)
    {
        const track_report report = report_of(sound_description(), r.vehicle);
        if (*r.fault)
        {
            ASSERT_FALSE(report.faults.empty()) << r.what;
            EXPECT_EQ(report.faults.front().substr(0, std::string(r.fault).size()), r.fault) << r.what;
        }
        else
            EXPECT_TRUE(report.faults.empty()) << r.what << ": " << report.faults.front();
        if (*r.warning)
        {
            ASSERT_FALSE(report.warnings.empty()) << r.what;
            EXPECT_EQ(report.warnings.front().substr(0, std::string(r.warning).size()), r.warning) << r.what;
        }
        else
            EXPECT_TRUE(report.warnings.empty()) << r.what << ": " << report.warnings.front();
    }
}

// A built-in track made larger or smaller for a car: refused where the
// scaled track is too small for it, whatever its own size.
TEST(TrackChecks, AScaledTrackIsJudgedForTheCarItIsBuiltFor)
{
    struct row
    {
        double scale;
        std::size_t vehicle;  // in builtin_vehicle_sizes()
        const char* fault;
    } const rows[] = {
        {0.5, 0, "piece 6: a bend of 600 mm radius is tighter than the car can follow at all (730 mm"},
        {1, 0, ""},
        {1, 1, ""},
        {1, 2, ""},
        {0.5, 2, "piece 6: a bend of 600 mm radius is tighter than the car can follow at all (668.7 mm"},
        {0.75, 1, "piece 6: a bend of 900 mm radius is tighter than the car can follow at all (1069.8 mm"},
        {2, 1, ""},
        {4, 1, ""},
    };
    std::string technical;
    {
        const std::string path = std::string(REDEZE_SOURCE_DIR) + "/assets/tracks/technical.json";
        std::ifstream in(path, std::ios::binary);
        technical.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(technical.empty()) << path;
    }
    for (const row& r : rows)
    {
        const sized_vehicle& v = builtin_vehicle_sizes()[r.vehicle];
        built_track track;
        std::string error;
        const bool sound = build_track_text(technical, r.scale, v.size, track, error);
        EXPECT_EQ(sound, !*r.fault) << v.name << " at " << r.scale << ": " << error;
        EXPECT_EQ(error.substr(0, std::string(r.fault).size()), r.fault) << v.name << " at " << r.scale;
        EXPECT_EQ(track.members.empty(), !sound);
    }
}

TEST(TrackChecks, EveryBuiltInTrackIsSoundForEveryBuiltInVehicle)
{
    for (const sized_vehicle& v : builtin_vehicle_sizes())
        for (const track_entry& entry : builtin_tracks())
        {
            track_plan plan;
            plan.layout = entry.layout;
            const track_report r = check_track(plan, Ctrack_design(entry.layout), v.size);
            EXPECT_TRUE(r.faults.empty()) << v.name << " on " << entry.name << ": " << r.faults.front();
        }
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
