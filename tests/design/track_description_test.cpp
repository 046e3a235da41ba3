#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "design/track_description.h"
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

TEST(TrackDescription, ReadsEveryKey)
{
    const track_description d = read(sound_description());
    EXPECT_EQ(d.name, "oval");
    EXPECT_EQ(d.description, "an oval of two 1500 mm bends");
    EXPECT_EQ(d.width_mm, 1400);
    EXPECT_FALSE(d.from_points);
    EXPECT_EQ(d.origin.heading_deg, 0);
    EXPECT_TRUE(d.has_start);
    EXPECT_FALSE(d.start.has_heading);
    EXPECT_EQ(d.start.x_mm, 1000);
    EXPECT_TRUE(d.has_arch && d.has_start_line && d.has_finish_line);
    EXPECT_EQ(d.arch.x_mm, 3000);
    EXPECT_EQ(d.start_line.x_mm, 1100);
    ASSERT_EQ(d.pieces.size(), 4u);
    EXPECT_EQ(d.pieces[0].straight_mm, 5000);
    EXPECT_EQ(d.pieces[1].radius_mm, 1500);
    EXPECT_EQ(d.pieces[1].turn_deg, -180) << "left is < 0";
    EXPECT_EQ(d.pieces[1].line, 13);

    const track_description p = read(sound_points_description());
    EXPECT_TRUE(p.from_points);
    ASSERT_EQ(p.points.size(), 7u);
    EXPECT_EQ(p.points[5].width_mm, 1000);
    EXPECT_EQ(p.points[4].width_mm, 0) << "the track's width";
}

TEST(TrackDescription, ItsTextReadsBackAsTheSameDescription)
{
    std::vector<std::string> texts = {sound_description(), sound_points_description()};
    for (const auto& file :
         std::filesystem::directory_iterator(std::string(REDEZE_SOURCE_DIR) + "/assets/tracks"))
    {
        std::ifstream in(file.path(), std::ios::binary);
        texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (const std::string& text : texts)
    {
        const track_description d = read(text);
        const std::string written = track_description_text(d);
        const track_description again = read(written);
        EXPECT_EQ(track_description_text(again), written);
        ASSERT_EQ(again.pieces.size(), d.pieces.size());
        for (std::size_t i = 0; i < d.pieces.size(); ++i)
        {
            EXPECT_EQ(again.pieces[i].turn_deg, d.pieces[i].turn_deg) << "to the last bit";
            EXPECT_EQ(again.pieces[i].straight_mm, d.pieces[i].straight_mm);
            EXPECT_EQ(again.pieces[i].closing, d.pieces[i].closing);
            EXPECT_EQ(again.pieces[i].width_mm, d.pieces[i].width_mm);
        }
        EXPECT_EQ(again.points.size(), d.points.size());
    }
}
}  // namespace
