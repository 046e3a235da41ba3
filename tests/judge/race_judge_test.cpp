#include "judge/Crace_judge.h"

#include <gtest/gtest.h>

namespace
{
const lap_event timing{lap_event::kind::timing_started, 0.f};
const lap_event completed{lap_event::kind::lap_completed, 5.f};

Clap_judge::lap judged(bool valid)
{
    Clap_judge::lap l;
    l.time_s = 5.f;
    l.valid = valid;
    l.progress_mm = 22000;
    return l;
}

Crace_judge::touch pair(std::size_t a, std::size_t b, std::size_t behind)
{
    Crace_judge::touch t;
    t.a = a;
    t.b = b;
    t.behind = behind;
    return t;
}

TEST(RaceJudge, TheCarBehindLosesItsLapTheCarAheadKeepsIt)
{
    Crace_judge judge(3);
    for (std::size_t car = 0; car < 3; ++car)
        judge.passage(car, timing);
    judge.contacts(100, {pair(0, 1, 1)});  // car 2 runs into car 1
    judge.contacts(116, {});
    for (std::size_t car = 0; car < 3; ++car)
        judge.passage(car, completed, judged(true));
    EXPECT_TRUE(judge.laps(0)[0].valid);
    EXPECT_EQ(judge.laps(0)[0].car_contacts, 1u);
    EXPECT_EQ(judge.laps(0)[0].car_contacts_behind, 0u);
    EXPECT_FALSE(judge.laps(1)[0].valid);
    EXPECT_EQ(judge.laps(1)[0].car_contacts_behind, 1u);
    EXPECT_TRUE(judge.laps(2)[0].valid);
    EXPECT_EQ(judge.laps(2)[0].car_contacts, 0u);
    // The car's own judgement still counts.
    judge.passage(2, completed, judged(false));
    EXPECT_FALSE(judge.laps(2)[1].valid);
    EXPECT_EQ(judge.valid_laps(0), 1u);
    EXPECT_EQ(judge.valid_laps(2), 1u);
}

TEST(RaceJudge, AnEpisodeLastsWhileReportedAndCrossesTheArch)
{
    Crace_judge judge(2);
    judge.passage(0, timing);
    judge.passage(1, timing);
    judge.contacts(100, {pair(0, 1, 0)});
    judge.contacts(116, {pair(0, 1, 1)});  // the same episode: its behind stands
    EXPECT_TRUE(judge.ongoing(0, 1));
    // Car 1 completes a lap while the episode goes on: the next lap is
    // touched by it too.
    judge.passage(0, completed, judged(true));
    judge.contacts(132, {pair(0, 1, 1)});
    judge.contacts(148, {});
    EXPECT_FALSE(judge.ongoing(0, 1));
    judge.contacts(164, {pair(0, 1, 1)});  // a new episode, car 2 behind
    judge.passage(0, completed, judged(true));
    judge.passage(1, completed, judged(true));
    ASSERT_EQ(judge.episodes().size(), 2u);
    EXPECT_EQ(judge.episodes()[0].time_ms, 100u);
    EXPECT_EQ(judge.episodes()[0].first.behind, 0u);
    EXPECT_EQ(judge.episodes()[1].time_ms, 164u);
    EXPECT_EQ(judge.car_contacts(0), 2u);
    EXPECT_EQ(judge.car_contacts_behind(0), 1u);
    EXPECT_EQ(judge.car_contacts_behind(1), 1u);
    ASSERT_EQ(judge.laps(0).size(), 2u);
    EXPECT_FALSE(judge.laps(0)[0].valid);
    EXPECT_EQ(judge.laps(0)[1].car_contacts, 2u);         // the one going on, and the new one
    EXPECT_EQ(judge.laps(0)[1].car_contacts_behind, 1u);  // car 1 was behind in the first
    EXPECT_FALSE(judge.laps(0)[1].valid);
    EXPECT_FALSE(judge.laps(1)[0].valid);
}
}  // namespace
