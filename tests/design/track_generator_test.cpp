#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "design/track_build.h"

#include "design/track_generator.h"
#include "tests/support/vehicle_sizes.h"

namespace
{
const track_difficulty all[] = {track_difficulty::easy, track_difficulty::medium, track_difficulty::hard};

double extent_of(const Ctrack_design& design)
{
    double min_x = 1e18, max_x = -1e18, min_z = 1e18, max_z = -1e18;
    for (const Ctrack_design::sample& s : design.samples())
    {
        min_x = std::min(min_x, s.position.x);
        max_x = std::max(max_x, s.position.x);
        min_z = std::min(min_z, s.position.z);
        max_z = std::max(max_z, s.position.z);
    }
    return std::max(max_x - min_x, max_z - min_z);
}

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

TEST(TrackGenerator, ModelCarsSizeGivesTheBuiltInCarsTracksWhateverTheVehiclesName)
{
    for (const track_difficulty d : all)
        for (const std::uint32_t seed : {0u, 7u, 4294967295u})
        {
            const generated_track a = generate_track(seed, d);
            const generated_track b = generate_track(seed, d, model_car_size, "my-car");
            EXPECT_EQ(track_description_text(b.description), track_description_text(a.description));
            ASSERT_EQ(a.track.members.size(), b.track.members.size());
            for (std::size_t i = 0; i < a.track.members.size(); ++i)
                EXPECT_TRUE(a.track.members[i].bytes == b.track.members[i].bytes) << a.track.members[i].name;
        }
}

TEST(TrackGenerator, EachVehiclesTracksAreSoundForItWithinItsBoundsAndTheSameForTheSameSeed)
{
    for (const sized_vehicle& v : builtin_vehicle_sizes())
        for (const track_difficulty d : all)
        {
            const difficulty_bounds b = bounds_for(d, v.size);
            for (const std::uint32_t seed : {0u, 1u, 2u, 3u, 4294967295u})
            {
                const generated_track g = generate_track(seed, d, v.size, v.name);
                SCOPED_TRACE(g.description.name);
                const std::string base =
                    std::string("random-") + difficulty_name(d) + "-" + std::to_string(seed);
                EXPECT_EQ(g.description.name, v.name == "model-car" ? base : base + "-" + v.name);
                ASSERT_TRUE(g.track.design);
                EXPECT_TRUE(g.track.report.sound());
                EXPECT_GT(g.attempts, 0u) << "drawn, not the fallback oval";
                const Ctrack_design& design = *g.track.design;
                EXPECT_GE(design.length(), b.min_length_mm);
                EXPECT_LE(design.length(), b.max_length_mm);
                EXPECT_GE(2 * design.min_half_width(), b.min_width_mm);
                EXPECT_LE(2 * design.max_half_width(), b.max_width_mm);
                EXPECT_GE(design.min_radius(), b.min_radius_mm);
                EXPECT_GE(design.min_radius(), tightest_bend_mm(v.size));
                EXPECT_LE(extent_of(design), b.max_extent_mm);
                // Its description is a sound track for the car on its own,
                // the same one again.
                built_track again;
                std::string error;
                ASSERT_TRUE(build_track(g.description, v.size, again, error)) << error;
                EXPECT_TRUE(again.members.back().bytes == g.track.members.back().bytes);
                EXPECT_EQ(track_description_text(generate_track(seed, d, v.size, v.name).description),
                          track_description_text(g.description));
            }
        }
}

// The tracks of a larger car are model-car's drawn from the same numbers,
// larger: the same turns, the bends' radii times the length factor.
TEST(TrackGenerator, ALargerCarsTrackIsTheSameShapeLarger)
{
    const sized_vehicle& racer = builtin_vehicle_sizes()[1];
    const track_sizing sizing = sizing_for(racer.size);
    int compared = 0;
    for (const track_difficulty d : all)
        for (const std::uint32_t seed : {0u, 1u, 2u, 3u})
        {
            const generated_track small = generate_track(seed, d);
            const generated_track large = generate_track(seed, d, racer.size, racer.name);
            if (small.attempts != large.attempts)
                continue;  // a draw the checks refused for one car only
            ++compared;
            ASSERT_EQ(small.description.pieces.size(), large.description.pieces.size());
            EXPECT_NEAR(large.description.width_mm, sizing.width_factor * small.description.width_mm,
                        1e-9 * large.description.width_mm);
            for (std::size_t i = 0; i < small.description.pieces.size(); ++i)
            {
                const track_description::piece& p = small.description.pieces[i];
                const track_description::piece& q = large.description.pieces[i];
                EXPECT_NEAR(q.turn_deg, p.turn_deg, 1e-9) << i;
                EXPECT_NEAR(q.radius_mm, sizing.length_factor * p.radius_mm, 1e-9 * q.radius_mm) << i;
                EXPECT_NEAR(q.straight_mm, sizing.length_factor * p.straight_mm, 1e-6 * (1 + q.straight_mm))
                    << i;
            }
        }
    EXPECT_GE(compared, 8);
}

TEST(TrackGenerator, TheSizingFollowsTheFootprintAndTheTurningCircle)
{
    struct row
    {
        const char* what;
        vehicle_size vehicle;  // footprint length, width, full lock, cornering, height
        double width_factor, length_factor;
    } const rows[] = {
        {"model-car", model_car_size, 1, 1},
        {"twice as wide", {248, 360, 550, 1080, 61}, 2, 2},
        {"long and narrow: two footprints in hard's narrowest corridor", {900, 90, 550, 1080, 61}, 2, 2},
        {"turning wide", {248, 180, 1280, 1080, 61}, 1, 2},
        {"cornering wide", {248, 180, 550, 1620, 61}, 1, 1.5},
        {"tiny: never below a quarter", {50, 30, 100, 100, 20}, 0.25, 0.25},
        {"the 1/10 racer", builtin_vehicle_sizes()[1].size, 310.0 / 180, 310.0 / 180},
        {"the 1/16 car", builtin_vehicle_sizes()[2].size, 193.75 / 180, 193.75 / 180},
    };
    for (const row& r : rows)
    {
        const track_sizing s = sizing_for(r.vehicle);
        EXPECT_DOUBLE_EQ(s.width_factor, r.width_factor) << r.what;
        EXPECT_DOUBLE_EQ(s.length_factor, r.length_factor) << r.what;
        const difficulty_bounds b = bounds_for(track_difficulty::hard, r.vehicle);
        const difficulty_bounds& h = bounds_of(track_difficulty::hard);
        EXPECT_DOUBLE_EQ(b.min_width_mm, r.width_factor * h.min_width_mm) << r.what;
        EXPECT_DOUBLE_EQ(b.max_radius_mm, r.length_factor * h.max_radius_mm) << r.what;
        EXPECT_DOUBLE_EQ(b.max_extent_mm, r.length_factor * h.max_extent_mm) << r.what;
        EXPECT_EQ(b.min_corners, h.min_corners) << r.what;
    }
    EXPECT_EQ(sizing_for(model_car_size).width_factor, 1.0)
        << "exactly: the built-in car's tracks keep their bits";
    EXPECT_EQ(sizing_for(model_car_size).length_factor, 1.0);
}

TEST(TrackGenerator, CarsTheGeneratorCannotFitAreToldWhy)
{
    std::string why;
    for (const sized_vehicle& v : builtin_vehicle_sizes())
        EXPECT_TRUE(generator_fits(v.size, why)) << v.name << ": " << why;
    EXPECT_TRUE(generator_fits({248, 360, 550, 1080, 61}, why)) << why;
    EXPECT_FALSE(generator_fits({248, 361, 550, 1080, 61}, why));
    EXPECT_EQ(
        why,
        "its generated tracks would be 2.01 times as large as model-car's, more than the 2 that fit the "
        "60 x 60 m floor");
    EXPECT_FALSE(generator_fits({248, 180, 550, 1080, 470}, why));
    EXPECT_EQ(why,
              "no easy track is sound for it: arch: its beam is 460 mm above the floor, not above the car's "
              "top (470 mm): the car cannot pass under it");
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
