#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "design/track_generator.h"

namespace
{
const track_difficulty all[] = {track_difficulty::easy, track_difficulty::medium, track_difficulty::hard};

TEST(TrackGenerator, TheSameSeedAndDifficultyGiveTheSameTrack)
{
    for (const track_difficulty d : all)
    {
        const generated_track a = generate_track(12345, d);
        const generated_track b = generate_track(12345, d);
        EXPECT_EQ(track_description_text(a.description), track_description_text(b.description));
        ASSERT_EQ(a.track.members.size(), b.track.members.size());
        for (std::size_t i = 0; i < a.track.members.size(); ++i)
            EXPECT_TRUE(a.track.members[i].bytes == b.track.members[i].bytes) << a.track.members[i].name;
        EXPECT_NE(track_description_text(generate_track(12346, d).description),
                  track_description_text(a.description));
    }
    // The difficulty is part of the draw, not only of its bounds.
    EXPECT_NE(generate_track(7, track_difficulty::easy).track.design->length(),
              generate_track(7, track_difficulty::medium).track.design->length());
}

TEST(TrackGenerator, EveryTrackIsSoundAndWithinItsDifficultysBounds)
{
    for (const track_difficulty d : all)
    {
        const difficulty_bounds& b = bounds_of(d);
        std::set<bool> directions;
        std::set<long> lengths;
        for (std::uint32_t seed : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 99u, 4294967295u})
        {
            const generated_track g = generate_track(seed, d);
            SCOPED_TRACE(g.description.name);
            EXPECT_EQ(g.description.name,
                      std::string("random-") + difficulty_name(d) + "-" + std::to_string(seed));
            ASSERT_TRUE(g.track.design);
            EXPECT_TRUE(g.track.report.sound());
            EXPECT_GT(g.attempts, 0u) << "drawn, not the fallback oval";
            const Ctrack_design& design = *g.track.design;
            EXPECT_GE(design.length(), b.min_length_mm);
            EXPECT_LE(design.length(), b.max_length_mm);
            EXPECT_GE(2 * design.min_half_width(), b.min_width_mm);
            EXPECT_LE(2 * design.max_half_width(), b.max_width_mm);
            EXPECT_GE(design.min_radius(), b.min_radius_mm);
            double min_x = 1e18, max_x = -1e18, min_z = 1e18, max_z = -1e18;
            for (const Ctrack_design::sample& s : design.samples())
            {
                min_x = std::min(min_x, s.position.x);
                max_x = std::max(max_x, s.position.x);
                min_z = std::min(min_z, s.position.z);
                max_z = std::max(max_z, s.position.z);
            }
            EXPECT_LE(max_x - min_x, b.max_extent_mm);
            EXPECT_LE(max_z - min_z, b.max_extent_mm);
            directions.insert(design.turn_sign() > 0);
            lengths.insert(static_cast<long>(design.length()));
            // Its description builds the very same track again.
            built_track again;
            std::string error;
            ASSERT_TRUE(build_track_text(track_description_text(g.description), again, error)) << error;
            EXPECT_TRUE(again.members.back().bytes == g.track.members.back().bytes);
        }
        EXPECT_EQ(directions.size(), 2u) << "loops turning either way";
        EXPECT_EQ(lengths.size(), 10u);
    }
}

TEST(TrackGenerator, DifficultiesHaveTheirNames)
{
    for (const track_difficulty d : all)
    {
        track_difficulty named = track_difficulty::easy;
        EXPECT_TRUE(difficulty_named(difficulty_name(d), named));
        EXPECT_EQ(named, d);
    }
    track_difficulty untouched = track_difficulty::medium;
    EXPECT_FALSE(difficulty_named("Easy", untouched));
    EXPECT_EQ(untouched, track_difficulty::medium);
}
}  // namespace
