#include "judge/race_rule.h"

#include <gtest/gtest.h>

namespace
{
TEST(RaceRule, FirstThatHoldsWinsOverTheCarsInOrder)
{
    frame_record quiet, touching, late;
    quiet.time_ms = 1000;
    touching = quiet;
    touching.contact = true;
    late = quiet;
    late.lap_elapsed_ms = 61000;
    run_limits limits;
    limits.laps = 3;
    limits.time_limit_ms = 100000;
    limits.lap_timeout_s = 60;
    limits.stop_on_contact = true;
    const auto rule = [&](std::vector<race_rule_car> cars, bool touched = false, int signal = 0)
    {
        return race_rule(cars, touched, limits, 16, signal);
    };

    EXPECT_FALSE(rule({{&quiet}, {&quiet}}));
    const std::optional<race_end> error = rule({{&late}, {&quiet, true}}, true, 15);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->end, run_end::error);
    EXPECT_EQ(error->car, 1u);
    EXPECT_EQ(rule({{&late}, {&touching}}, true)->end, run_end::car_contact);
    const std::optional<race_end> wall = rule({{&late}, {&touching}});
    EXPECT_EQ(wall->end, run_end::contact);
    EXPECT_EQ(wall->car, 1u);
    const std::optional<race_end> timeout = rule({{&quiet}, {&late}});
    EXPECT_EQ(timeout->end, run_end::lap_timeout);
    EXPECT_EQ(timeout->car, 1u);
    // A car that has finished may take its time.
    EXPECT_FALSE(rule({{&quiet, false, false}, {&late, false, true}}));
    EXPECT_EQ(rule({{&quiet, false, true}, {&late, false, true}})->end, run_end::completed);
    EXPECT_EQ(rule({{&quiet}, {&quiet}}, false, 2)->end, run_end::signal);
}

TEST(RaceRule, AParkedCarIsOutOfTheRace)
{
    frame_record quiet, touching, late;
    quiet.time_ms = 1000;
    touching = quiet;
    touching.contact = true;
    late = quiet;
    late.lap_elapsed_ms = 61000;
    run_limits limits;
    limits.laps = 3;
    limits.lap_timeout_s = 60;
    limits.stop_on_contact = true;
    // Neither its lap nor its contact ends the race, nor does it hold up
    // its completion; with every car parked, the race has failed.
    EXPECT_FALSE(race_rule({{&quiet}, {&late, false, false, true}}, false, limits, 16));
    EXPECT_FALSE(race_rule({{&quiet}, {&touching, false, false, true}}, false, limits, 16));
    EXPECT_EQ(race_rule({{&quiet, false, true}, {&quiet, false, false, true}}, false, limits, 16)->end,
              run_end::completed);
    const std::optional<race_end> all =
        race_rule({{&quiet, false, false, true}, {&touching, false, false, true}}, false, limits, 16);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->end, run_end::error);
    EXPECT_EQ(all->car, race_end::whole);
}

TEST(RaceRule, TheLongestARunLasts)
{
    frame_record frame;
    frame.time_ms = max_run_ms - 10;
    EXPECT_EQ(race_rule({{&frame}}, false, run_limits(), 16)->end, run_end::time);
    frame.time_ms = max_run_ms - 16;
    EXPECT_FALSE(race_rule({{&frame}}, false, run_limits(), 16));
}

TEST(RaceRule, TheTimeAllowed)
{
    frame_record frame;
    frame.time_ms = 99990;
    run_limits limits;
    limits.time_limit_ms = 100000;
    limits.laps = 2;
    EXPECT_EQ(race_rule({{&frame}}, false, limits, 16)->end, run_end::time);
    limits.laps = 0;
    EXPECT_EQ(race_rule({{&frame}}, false, limits, 16)->end, run_end::completed);
    frame.time_ms = 99984;
    EXPECT_FALSE(race_rule({{&frame}}, false, limits, 16));
}

TEST(RaceRule, TheEpisodesFramesCutTheRaceShort)
{
    // Car 1's frames count; a race of a time is then not completed.
    frame_record first, second;
    first.frames = 100;
    second.frames = 99;
    run_limits limits;
    limits.episode_frames = 100;
    EXPECT_EQ(race_rule({{&first}, {&second}}, false, limits, 16)->end, run_end::time);
    EXPECT_FALSE(race_rule({{&second}, {&first}}, false, limits, 16));
    limits.laps = 2;
    EXPECT_EQ(race_rule({{&first, false, true}, {&second, false, true}}, false, limits, 16)->end,
              run_end::completed);
}
}  // namespace
