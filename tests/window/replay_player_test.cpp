#include "window/Creplay_player.h"

#include <gtest/gtest.h>

namespace
{
// 101 frames of 16 ms: 1.6 s from frame 0 to frame 100.
TEST(ReplayPlayer, PlaysInRealTimeTimesTheSpeedAndPausesAtTheEnd)
{
    Creplay_player p(101, 16);
    EXPECT_EQ(p.frame(), 0u);
    EXPECT_FALSE(p.paused());
    p.advance(15999);
    EXPECT_EQ(p.frame(), 0u);
    p.advance(1);
    EXPECT_EQ(p.frame(), 1u);
    p.slower();
    p.slower();
    p.slower();  // no slower than a quarter
    EXPECT_EQ(p.speed_text(), "x1/4");
    p.advance(64000);  // 16 ms of the replay
    EXPECT_EQ(p.frame(), 2u);
    for (int i = 0; i < 9; ++i)
        p.faster();  // no faster than eight
    EXPECT_EQ(p.speed_quarters(), 32u);
    EXPECT_EQ(p.speed_text(), "x8");
    p.advance(16000);  // 128 ms: eight frames
    EXPECT_EQ(p.frame(), 10u);
    p.advance(10000000);
    EXPECT_EQ(p.frame(), 100u);
    EXPECT_TRUE(p.paused()) << "the end pauses";
    p.toggle_pause();
    EXPECT_EQ(p.frame(), 0u) << "Space at the end plays from the start";
    EXPECT_FALSE(p.paused());
}

TEST(ReplayPlayer, StepsAndJumpsPauseOnTheFrameAndPlayOnFromIt)
{
    Creplay_player p(101, 16);
    p.advance(40000);
    EXPECT_EQ(p.frame(), 2u);
    p.step(1);
    EXPECT_TRUE(p.paused());
    EXPECT_EQ(p.frame(), 3u);
    p.advance(1000000);
    EXPECT_EQ(p.frame(), 3u) << "paused";
    p.step(-5);
    EXPECT_EQ(p.frame(), 0u) << "not before the start";
    p.jump(1000);
    EXPECT_EQ(p.frame(), 100u) << "not after the end";
    p.jump(50);
    p.toggle_pause();
    p.advance(15999);
    EXPECT_EQ(p.frame(), 50u) << "playing on from the frame's own time";
    p.advance(1);
    EXPECT_EQ(p.frame(), 51u);
    p.home();
    EXPECT_EQ(p.frame(), 0u);
    EXPECT_FALSE(p.paused()) << "Home keeps playing";
    EXPECT_EQ(p.status(), "frame 0 of 100, 0.000 s, x1, playing");
    p.step(1);
    EXPECT_EQ(p.status(), "frame 1 of 100, 0.016 s, x1, paused");
}

TEST(ReplayPlayer, ASingleFrameReplayIsAlwaysAtItsEnd)
{
    Creplay_player p(1, 16);
    p.advance(1);
    EXPECT_EQ(p.frame(), 0u);
    EXPECT_TRUE(p.paused());
    p.toggle_pause();
    EXPECT_EQ(p.frame(), 0u);
}
}  // namespace
