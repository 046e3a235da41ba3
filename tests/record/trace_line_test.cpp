#include "record/trace_line.h"

#include <gtest/gtest.h>

namespace
{
TEST(TraceLine, HeaderFixedDecimalsAndTheJudgement)
{
    EXPECT_EQ(
        trace_header(),
        "time_ms,x_mm,z_mm,heading_deg,speed_mm_s,left_mm,right_mm,front_mm,top_mm,progress_mm,lateral_mm,"
        "lap,contact\n");
    frame_record s;
    s.time_ms = 4294967295u;
    s.x = 8600.f;
    s.z = -5000.25f;
    s.heading_degrees = -90.5f;
    s.speed = 6500.f;
    s.left = 969.5f;
    s.right = -12.f;
    s.front = 0.f;
    s.top = 480.125f;
    s.progress_mm = 12345.25;
    s.lateral_mm = -0.04;
    s.laps = 3;
    s.contact = true;
    EXPECT_EQ(
        trace_line(s, true),
        "4294967295,8600.000,-5000.250,-90.5000,6500.000,969.500,-12.000,0.000,480.125,12345.2,-0.0,3,1\n");
    s.contact = false;
    s.laps = 0;
    EXPECT_EQ(trace_line(s, false),
              "4294967295,8600.000,-5000.250,-90.5000,6500.000,969.500,-12.000,0.000,480.125,,,0,0\n");
}
TEST(TraceLine, TheFactsLineNamesTheTrackItsWallsAndTheCar)
{
    trace_facts facts;
    facts.track = "narrows";
    facts.walls = 0x00f6e32c74fae346ull;
    EXPECT_EQ(trace_facts_line(facts), "# track=narrows walls=00f6e32c74fae346 vehicle=model-car\n");
    // A name is one word whatever the archive was called.
    facts.track = "my track=2";
    facts.vehicle = "";
    EXPECT_EQ(trace_facts_line(facts), "# track=my_track_2 walls=00f6e32c74fae346 vehicle=_\n");

    // And reads back, the keys in any order.
    trace_facts read;
    bool has_walls = false;
    std::string error;
    ASSERT_TRUE(
        read_trace_facts("vehicle=other walls=00f6e32c74fae346 track=narrows", read, has_walls, error))
        << error;
    EXPECT_TRUE(has_walls);
    EXPECT_EQ(read.walls, 0x00f6e32c74fae346ull);
    EXPECT_EQ(read.track, "narrows");
    EXPECT_EQ(read.vehicle, "other");
    trace_facts without;
    ASSERT_TRUE(read_trace_facts("track=a", without, has_walls, error));
    EXPECT_FALSE(has_walls);
    EXPECT_EQ(without.vehicle, model_car_name);
}
}  // namespace
