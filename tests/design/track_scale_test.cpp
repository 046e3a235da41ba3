#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "design/track_build.h"
#include "design/track_scale.h"
#include "tests/support/description_cases.h"

namespace
{
track_description read(const std::string& text)
{
    track_description d;
    std::string error;
    EXPECT_TRUE(read_track_description(text, d, error)) << error;
    return d;
}

track_description scaled(const track_description& d, double k)
{
    track_description out;
    std::string error;
    EXPECT_TRUE(scale_track_description(d, k, out, error)) << error;
    return out;
}

// A track of pieces with a taper and a closing straight, every optional key
// given.
const char* const tapered = R"({
  "format": "redeze-track 1",
  "name": "tapered",
  "width_mm": 1400,
  "origin": {"x_mm": 200, "z_mm": -100, "heading_deg": 0},
  "start": {"x_mm": 1000, "z_mm": -100, "heading_deg": 5},
  "arch": {"x_mm": 3000, "z_mm": -100},
  "start_line": {"x_mm": 1100, "z_mm": -100},
  "finish_line": {"x_mm": 3500, "z_mm": -100},
  "pieces": [
    {"straight_mm": 4000, "width_mm": 1000},
    {"radius_mm": 1500, "left_deg": 90},
    {"straight_mm": 1000},
    {"radius_mm": 1500, "left_deg": 90, "width_mm": 1400},
    {"straight_mm": "closing"},
    {"radius_mm": 1500, "left_deg": 90},
    {"straight_mm": "closing"},
    {"radius_mm": 1500, "left_deg": 90}
  ]
}
)";

TEST(TrackScale, EveryLengthOfTheDescriptionIsMultipliedAndEveryAngleKept)
{
    for (const std::string& text : {std::string(tapered), sound_points_description()})
    {
        const track_description d = read(text);
        for (const double k : {0.5, 1.0, 2.0, 4.0})
        {
            SCOPED_TRACE(d.name + " scaled by " + std::to_string(k));
            const track_description s = scaled(d, k);
            EXPECT_EQ(s.name, d.name);
            EXPECT_EQ(s.width_mm, k * d.width_mm);
            EXPECT_EQ(s.origin.x_mm, k * d.origin.x_mm);
            EXPECT_EQ(s.origin.z_mm, k * d.origin.z_mm);
            EXPECT_EQ(s.origin.heading_deg, d.origin.heading_deg);
            ASSERT_EQ(s.pieces.size(), d.pieces.size());
            for (std::size_t i = 0; i < d.pieces.size(); ++i)
            {
                EXPECT_EQ(s.pieces[i].straight_mm, k * d.pieces[i].straight_mm) << i;
                EXPECT_EQ(s.pieces[i].closing, d.pieces[i].closing) << i;
                EXPECT_EQ(s.pieces[i].radius_mm, k * d.pieces[i].radius_mm) << i;
                EXPECT_EQ(s.pieces[i].turn_deg, d.pieces[i].turn_deg) << i;
                EXPECT_EQ(s.pieces[i].width_mm, k * d.pieces[i].width_mm) << i;
            }
            ASSERT_EQ(s.points.size(), d.points.size());
            for (std::size_t i = 0; i < d.points.size(); ++i)
            {
                EXPECT_EQ(s.points[i].x_mm, k * d.points[i].x_mm) << i;
                EXPECT_EQ(s.points[i].z_mm, k * d.points[i].z_mm) << i;
                EXPECT_EQ(s.points[i].width_mm, k * d.points[i].width_mm) << i;
            }
            EXPECT_EQ(s.start.x_mm, k * d.start.x_mm);
            EXPECT_EQ(s.start.heading_deg, d.start.heading_deg);
            EXPECT_EQ(s.start.has_heading, d.start.has_heading);
            EXPECT_EQ(s.arch.x_mm, k * d.arch.x_mm);
            EXPECT_EQ(s.arch.z_mm, k * d.arch.z_mm);
            EXPECT_EQ(s.start_line.x_mm, k * d.start_line.x_mm);
            EXPECT_EQ(s.finish_line.x_mm, k * d.finish_line.x_mm);
            // What a scaled description is written as reads back as it.
            EXPECT_EQ(track_description_text(read(track_description_text(s))), track_description_text(s));
            if (k == 1)
            {
                EXPECT_EQ(track_description_text(s), track_description_text(d));
            }
        }
    }
}

// The design of a description scaled by k is the design scaled by k: its
// centre line, corridor and the lines' places; the arch spans the scaled
// corridor, but its height and depth, and the lines' widths along the
// track, stay.
TEST(TrackScale, TheTrackScalesButTheArchsHeightAndDepthAndTheLinesWidthsStay)
{
    const track_description d = read(tapered);
    built_track one;
    std::string error;
    ASSERT_TRUE(build_track(d, one, error)) << error;
    for (const double k : {0.5, 1.0, 2.0, 4.0})
    {
        SCOPED_TRACE("scaled by " + std::to_string(k));
        built_track track;
        ASSERT_TRUE(build_track_text(tapered, k, model_car_size, track, error)) << error;
        const Ctrack_design& a = *one.design;
        const Ctrack_design& b = *track.design;
        const double tolerance = 1e-9 * k * a.length();
        EXPECT_NEAR(b.length(), k * a.length(), tolerance);
        EXPECT_NEAR(b.min_radius(), k * a.min_radius(), tolerance);
        EXPECT_NEAR(b.min_half_width(), k * a.min_half_width(), tolerance);
        EXPECT_NEAR(b.max_half_width(), k * a.max_half_width(), tolerance);
        // The plan puts the start where the simulator starts every car, so
        // the places along the loop scale about it.
        const auto along = [](const Ctrack_design& design, const Ctrack_design::oriented_box& box)
        {
            return design.progress(box.centre.x, box.centre.z) -
                   design.progress(Ctrack_design::start_x, Ctrack_design::start_z);
        };
        EXPECT_NEAR(along(b, b.finish_line()), k * along(a, a.finish_line()), 1e-6 * k * a.length());
        EXPECT_NEAR(along(b, b.start_line()), k * along(a, a.start_line()), 1e-6 * k * a.length());
        const double arch_along = b.progress(b.arch_centre().x, b.arch_centre().z) -
                                  b.progress(Ctrack_design::start_x, Ctrack_design::start_z);
        EXPECT_NEAR(arch_along,
                    k * (a.progress(a.arch_centre().x, a.arch_centre().z) -
                         a.progress(Ctrack_design::start_x, Ctrack_design::start_z)),
                    1e-6 * k * a.length());

        // The start straight runs along -X, so the boxes' first axis is
        // along the track and the second across it.
        const Ctrack_design::oriented_box& line = b.finish_line();
        EXPECT_NEAR(line.max1 - line.min1, Ctrack_design::cross_line_width, 1e-9);
        const double half_width = b.half_width_at(b.progress(line.centre.x, line.centre.z));
        EXPECT_NEAR(line.max2, half_width, 1e-9);
        EXPECT_NEAR(line.min2, -half_width, 1e-9);
        ASSERT_EQ(b.arch_parts().size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
        {
            const Ctrack_design::oriented_box& part = b.arch_parts()[i];
            const Ctrack_design::oriented_box& built_in = a.arch_parts()[i];
            EXPECT_EQ(part.max1 - part.min1, built_in.max1 - built_in.min1) << "depth along the track";
            EXPECT_EQ(part.min_y, built_in.min_y);
            EXPECT_EQ(part.max_y, built_in.max_y);
        }
        // The posts stand outside the scaled walls, the beam spans them.
        const double arch_half_width = b.half_width_at(b.progress(b.arch_centre().x, b.arch_centre().z));
        EXPECT_GT(b.arch_parts()[1].min2, arch_half_width + b.wall_thickness());
        EXPECT_LT(b.arch_parts()[0].max2, -arch_half_width - b.wall_thickness());
        EXPECT_GT(b.arch_parts()[2].max2, arch_half_width + b.wall_thickness());
    }
}

TEST(TrackScale, ANumberScaledOutOfTheFormatsRangeIsRefusedInOneLine)
{
    struct row
    {
        std::string from, to;  // a change to the tapered track
        double k;
        std::string error;
    } const rows[] = {
        {"\"width_mm\": 1400,", "\"width_mm\": 300,", 0.5,
         "width_mm 300 scaled by 0.5 is 150, out of range (200 to 10000)"},
        {"\"width_mm\": 1400,", "\"width_mm\": 3000,", 4,
         "width_mm 3000 scaled by 4 is 12000, out of range (200 to 10000)"},
        {"{\"straight_mm\": 4000, \"width_mm\": 1000}", "{\"straight_mm\": 30000, \"width_mm\": 1000}", 4,
         "line 11: piece 1: straight_mm 30000 scaled by 4 is 120000, out of range (above 0 to 100000)"},
        {"{\"straight_mm\": 4000, \"width_mm\": 1000}", "{\"straight_mm\": 4000, \"width_mm\": 300}", 0.25,
         "line 11: piece 1: width_mm 300 scaled by 0.25 is 75, out of range (200 to 10000)"},
        {"{\"radius_mm\": 1500, \"left_deg\": 90},\n    {\"straight_mm\": 1000}",
         "{\"radius_mm\": 300, \"left_deg\": 90},\n    {\"straight_mm\": 1000}", 0.25,
         "line 12: piece 2: radius_mm 300 scaled by 0.25 is 75, out of range (100 to 100000)"},
        {"\"origin\": {\"x_mm\": 200,", "\"origin\": {\"x_mm\": 30000,", 4,
         "origin: x_mm 30000 scaled by 4 is 120000, out of range (-100000 to 100000)"},
        {"\"start\": {\"x_mm\": 1000, \"z_mm\": -100,", "\"start\": {\"x_mm\": 1000, \"z_mm\": -40000,", 4,
         "start: z_mm -40000 scaled by 4 is -160000, out of range (-100000 to 100000)"},
        {"\"arch\": {\"x_mm\": 3000,", "\"arch\": {\"x_mm\": 30000,", 4, "arch: x_mm 30000 scaled by 4"},
        {"\"start_line\": {\"x_mm\": 1100,", "\"start_line\": {\"x_mm\": 30000,", 4,
         "start_line: x_mm 30000 scaled by 4"},
        {"\"finish_line\": {\"x_mm\": 3500,", "\"finish_line\": {\"x_mm\": 30000,", 4,
         "finish_line: x_mm 30000 scaled by 4"},
    };
    for (const row& r : rows)
    {
        std::string text = tapered;
        ASSERT_NE(text.find(r.from), std::string::npos) << r.from;
        text.replace(text.find(r.from), r.from.size(), r.to);
        track_description out;
        std::string error;
        EXPECT_FALSE(scale_track_description(read(text), r.k, out, error)) << r.error;
        EXPECT_EQ(error.substr(0, r.error.size()), r.error);
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    // A point's coordinates and width likewise.
    const std::string points =
        "{\n  \"format\": \"redeze-track 1\",\n  \"name\": \"points\",\n  \"width_mm\": "
        "1400,\n  \"points\": [\n    [0, 0],\n    [30000, 0, 1400],\n    [30000, 4000, 300]\n  ]\n}\n";
    for (const auto& [k, expected] :
         {std::pair<double, std::string>{4,
                                         "line 7: point 2: x_mm 30000 scaled by 4 is 120000, out of range"},
          {0.5, "line 8: point 3: width_mm 300 scaled by 0.5 is 150, out of range (200 to 10000)"}})
    {
        track_description out;
        std::string error;
        EXPECT_FALSE(scale_track_description(read(points), k, out, error)) << expected;
        EXPECT_EQ(error.substr(0, expected.size()), expected);
    }
}

}  // namespace
