#include "judge/Clap_judge.h"

#include <gtest/gtest.h>

namespace
{
const double length = 10000;  // mm

// Frames of a lap that goes round without touching anything.
void clean_lap(Clap_judge& judge, double progress = length, int frames = 100)
{
    for (int i = 0; i < frames; ++i)
        judge.motion(false, progress / frames);
}

TEST(LapJudge, CleanLapsThatGoRoundAreValid)
{
    Clap_judge judge(length);
    clean_lap(judge, 3000);  // from the start to the first passage
    judge.passage(false, 0.f);
    clean_lap(judge);
    judge.passage(true, 4.5f);
    clean_lap(judge, 0.9 * length);
    judge.passage(true, 4.0f);
    ASSERT_EQ(judge.laps().size(), 2u);
    EXPECT_TRUE(judge.laps()[0].valid);
    EXPECT_FLOAT_EQ(judge.laps()[0].time_s, 4.5f);
    EXPECT_NEAR(judge.laps()[0].progress_mm, length, 1e-6);
    EXPECT_TRUE(judge.laps()[1].valid) << "exactly 90 % counts";
    EXPECT_EQ(judge.contact_episodes(), 0u);
}

TEST(LapJudge, ShortBackwardsOrCirclingLapsAreInvalid)
{
    const double progress[] = {0.0, 0.899 * length, -length, 500.0};
    for (double p : progress)
    {
        Clap_judge judge(length);
        judge.passage(false, 0.f);
        clean_lap(judge, p);
        judge.passage(true, 2.f);
        ASSERT_EQ(judge.laps().size(), 1u);
        EXPECT_FALSE(judge.laps()[0].valid) << p;
    }
}

TEST(LapJudge, ContactsInvalidateTheLapsTheyTouch)
{
    Clap_judge judge(length);
    judge.passage(false, 0.f);
    // Lap 1: two separate touches.
    judge.motion(false, 5000);
    judge.motion(true, 100);
    judge.motion(true, 100);
    judge.motion(false, 2000);
    judge.motion(true, 100);
    judge.motion(false, 2700);
    judge.passage(true, 5.f);
    // Lap 2: clean.
    clean_lap(judge);
    judge.passage(true, 5.f);
    // Lap 3: an episode that goes on across the passage touches lap 4 too.
    clean_lap(judge, 9900);
    judge.motion(true, 100);
    judge.passage(true, 5.f);
    judge.motion(true, 100);
    judge.motion(false, 9900);
    judge.passage(true, 5.f);

    ASSERT_EQ(judge.laps().size(), 4u);
    EXPECT_EQ(judge.laps()[0].contacts, 2u);
    EXPECT_FALSE(judge.laps()[0].valid);
    EXPECT_TRUE(judge.laps()[1].valid);
    EXPECT_EQ(judge.laps()[2].contacts, 1u);
    EXPECT_FALSE(judge.laps()[2].valid);
    EXPECT_EQ(judge.laps()[3].contacts, 1u);
    EXPECT_FALSE(judge.laps()[3].valid);
    EXPECT_EQ(judge.contact_episodes(), 3u);
}

TEST(LapJudge, WithoutACentreLineOnlyContactsDecide)
{
    Clap_judge judge;
    EXPECT_FALSE(judge.judged_by_progress());
    judge.passage(false, 0.f);
    judge.motion(false, 0);
    judge.passage(true, 2.f);  // no progress known: still valid
    judge.motion(true, 0);
    judge.passage(true, 2.f);
    ASSERT_EQ(judge.laps().size(), 2u);
    EXPECT_TRUE(judge.laps()[0].valid);
    EXPECT_FALSE(judge.laps()[1].valid);
}

TEST(LapJudge, ContactBeforeTheTimingStartsSpoilsNoLap)
{
    Clap_judge judge(length);
    judge.motion(true, 100);
    judge.motion(false, 100);
    judge.passage(false, 0.f);
    clean_lap(judge);
    judge.passage(true, 4.f);
    EXPECT_EQ(judge.contact_episodes(), 1u);
    ASSERT_EQ(judge.laps().size(), 1u);
    EXPECT_TRUE(judge.laps()[0].valid);
}
}  // namespace
