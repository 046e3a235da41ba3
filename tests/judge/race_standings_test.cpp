#include "judge/Crace_standings.h"

#include <gtest/gtest.h>

namespace
{
using car = Crace_standings::car_frame;

car at(double progress, irr::u32 laps = 0, irr::u32 valid = 0, bool passage = false)
{
    car c;
    c.progress_mm = progress;
    c.laps = laps;
    c.valid_laps = valid;
    c.passage = passage;
    return c;
}

TEST(RaceStandings, TheFlagThenEveryCarsNextPassage)
{
    Crace_standings s(3, 2);
    s.frame(0, {at(0), at(-400), at(-800)});
    s.frame(100, {at(5000, 1, 1, true), at(4000, 1, 1, true), at(3000)});
    EXPECT_FALSE(s.flag());
    // Car 1 completes the second lap: the flag. Car 2 passes the arch in
    // the same frame, before the flag fell: it finishes at its next passage.
    s.frame(200, {at(10000, 2, 2, true), at(9000, 1, 1, true), at(7000, 1, 1, true)});
    EXPECT_TRUE(s.flag());
    EXPECT_TRUE(s.finished(0));
    EXPECT_FALSE(s.finished(1));
    EXPECT_FALSE(s.finished(2));
    EXPECT_EQ(s.finish_ms(0), 200u);
    // A finished car drives on; its standing stays as it was at its finish.
    s.frame(300, {at(12000, 2, 2, false), at(10000, 2, 1, true), at(8000, 1, 1)});
    EXPECT_TRUE(s.finished(1));
    EXPECT_FALSE(s.all_finished());
    EXPECT_EQ(s.progress_mm(0), 10000);
    s.frame(400, {at(15000, 3, 3, true), at(12000, 2, 1), at(9000, 1, 1, true)});
    EXPECT_TRUE(s.all_finished());
    EXPECT_EQ(s.finish_ms(2), 400u);
    EXPECT_EQ(s.order(), (std::vector<std::size_t>{0, 1, 2}));
}

TEST(RaceStandings, ValidLapsThenFinishesThenProgress)
{
    // Car 1 is farthest but has fewer valid laps; cars 2 and 3 finished,
    // car 3 first; car 4 has not finished.
    Crace_standings s(4, 1);
    s.frame(0, {at(0), at(0), at(0), at(0)});
    s.frame(100, {at(9000, 1, 0, true), at(7000), at(7100), at(7200)});
    s.frame(200, {at(9500, 1, 0), at(8000), at(8100, 1, 1, true), at(8050, 1, 1)});
    s.frame(300, {at(9900, 1, 0), at(8300, 1, 1, true), at(8400, 1, 1), at(8350, 1, 1)});
    EXPECT_EQ(s.order(), (std::vector<std::size_t>{2, 1, 3, 0}));
    EXPECT_EQ(s.position(2), 1u);
    EXPECT_EQ(s.position(0), 4u);
    // Two cars neither valid laps nor finishes tell apart: the farther one.
    Crace_standings t(3, 0);
    t.frame(0, {at(0), at(0), at(0)});
    t.frame(100, {at(100), at(300), at(200)});
    EXPECT_EQ(t.order(), (std::vector<std::size_t>{1, 2, 0}));
}

TEST(RaceStandings, GapsAreTimeBehindTheLeaderOnTheSameRoad)
{
    Crace_standings s(3, 0);
    s.frame(0, {at(0), at(-400), at(-800)});
    s.frame(1000, {at(1000), at(600), at(200)});
    s.frame(2000, {at(2000, 0, 0), at(1500), at(1900)});
    // The leader passed 1500 mm at 1500 ms and 1900 mm at 1900 ms.
    EXPECT_DOUBLE_EQ(s.gap_s(0), 0);
    EXPECT_DOUBLE_EQ(s.gap_s(1), 0.5);
    EXPECT_DOUBLE_EQ(s.gap_s(2), 0.1);

    // A car behind on valid laps but farther along: minus the leader's gap to it.
    Crace_standings v(2, 0);
    v.frame(0, {at(0), at(0)});
    v.frame(1000, {at(1000, 1, 1), at(2000, 1, 0)});
    v.frame(2000, {at(1500, 1, 1), at(4000, 1, 0)});
    EXPECT_EQ(v.order().front(), 0u);
    // Car 2 passed 1500 mm at 750 ms; the leader stood there at 2000 ms.
    EXPECT_DOUBLE_EQ(v.gap_s(1), -1.25);

    // Without a centre line: the difference of the finishes.
    Crace_standings w(2, 1, false);
    w.frame(0, {at(0), at(0)});
    w.frame(1000, {at(0, 1, 1, true), at(0)});
    w.frame(1400, {at(0, 1, 1), at(0, 1, 1, true)});
    EXPECT_DOUBLE_EQ(w.gap_s(1), 0.4);
}

TEST(RaceStandings, OvertakesAreTurnsOfTheOrderAlongTheLine)
{
    Crace_standings s(3, 1);
    s.frame(0, {at(0), at(-400), at(-800)});
    s.frame(100, {at(100), at(200), at(-700)});  // car 2 passes car 1
    s.frame(200, {at(300), at(250), at(400)});   // car 1 back past car 2; car 3 past both
    s.frame(300, {at(301), at(251), at(401)});   // no change
    EXPECT_EQ(s.overtakes(0), 1u);
    EXPECT_EQ(s.overtakes(1), 1u);
    EXPECT_EQ(s.overtakes(2), 2u);
    // Once a car has finished, passing it does not count.
    s.frame(400, {at(500, 1, 1, true), at(260), at(402)});
    s.frame(500, {at(501, 1, 1), at(600), at(403)});
    EXPECT_EQ(s.overtakes(1), 2u);  // past car 3 only
}
}  // namespace
