#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "window/Cstep_scheduler.h"

namespace
{
const std::uint64_t ms = 1000;  // µs

TEST(StepScheduler, FirstFrameShowsTheFirstStepWhateverTheClockReads)
{
    for (std::uint64_t origin : {std::uint64_t(0), std::uint64_t(123456789)})
    {
        Cstep_scheduler scheduler(16);
        EXPECT_EQ(scheduler.steps_for_frame(origin), 1u);
        EXPECT_EQ(scheduler.steps_for_frame(origin + 15 * ms), 0u);
        EXPECT_EQ(scheduler.steps_for_frame(origin + 16 * ms), 1u);
    }
}

TEST(StepScheduler, StepsPerFrameForATableOfFrameDurations)
{
    // Each frame's real duration, ms, and the steps of 16 ms made before it
    // is drawn. The cap is 15 steps (240 ms of the 250 allowed).
    const struct
    {
        std::uint64_t duration_ms;
        std::uint32_t steps;
    } frames[] = {
        {16, 1},    // keeps up: one step per frame
        {16, 1},    //
        {8, 0},     // faster than the step: some frames show the same state
        {8, 1},     //
        {33, 2},    // 30 fps: two steps, 1 ms left over
        {15, 1},    // the left-over millisecond completes the step
        {100, 6},   // a slow frame: 96 ms of steps, 4 ms carried
        {12, 1},    //
        {240, 15},  // exactly the cap
        {997, 15},  // beyond it: 752 ms are given up, no step is left out
        {16, 1},    // and the next frames do not make up for them
        {1, 0},
    };
    Cstep_scheduler scheduler(16);
    ASSERT_EQ(scheduler.max_steps(), 15u);
    std::uint64_t now = 5 * ms;
    ASSERT_EQ(scheduler.steps_for_frame(now), 1u);
    for (const auto& f : frames)
    {
        now += f.duration_ms * ms;
        EXPECT_EQ(scheduler.steps_for_frame(now), f.steps) << "after a frame of " << f.duration_ms << " ms";
    }
    EXPECT_EQ(scheduler.given_up_us(), 752 * ms);
}

TEST(StepScheduler, TheCapIsAQuarterSecondOfSimulatedTimeAndAtLeastOneStep)
{
    const struct
    {
        std::uint32_t step_ms, cap;
    } cases[] = {{1, 250}, {16, 15}, {100, 2}, {250, 1}, {251, 1}, {1000, 1}};
    for (const auto& c : cases)
    {
        Cstep_scheduler scheduler(c.step_ms);
        EXPECT_EQ(scheduler.max_steps(), c.cap) << c.step_ms;
        scheduler.steps_for_frame(0);
        EXPECT_EQ(scheduler.steps_for_frame(10000 * ms), c.cap) << c.step_ms;
    }
}

TEST(StepScheduler, BeyondTheCapSimulatedTimeSlowsDownWithoutSkipping)
{
    // Every frame takes 500 ms: each is followed by the cap's 15 steps, so
    // simulated time runs at 240 / 500 of real time, one step after another.
    Cstep_scheduler scheduler(16);
    std::uint64_t now = 0;
    scheduler.steps_for_frame(now);
    for (int frame = 0; frame < 100; ++frame)
    {
        now += 500 * ms;
        ASSERT_EQ(scheduler.steps_for_frame(now), 15u) << frame;
    }
    EXPECT_EQ(scheduler.steps(), 1501u);
    EXPECT_EQ(scheduler.given_up_us(), 100 * 260 * ms);
    // A fast machine again: real time is followed from here on.
    now += 16 * ms;
    EXPECT_EQ(scheduler.steps_for_frame(now), 1u);
}

TEST(StepScheduler, NoDriftOverManyFramesOfUnevenLength)
{
    // A million frames of pseudo-random length from 1 µs to 70 ms, which
    // share no factor with the step: under the cap the steps made always
    // equal the real time elapsed in whole steps.
    Cstep_scheduler scheduler(16);
    std::uint64_t now = 777;
    scheduler.steps_for_frame(now);
    const std::uint64_t origin = now;
    std::uint32_t state = 12345;
    for (int frame = 0; frame < 1000000; ++frame)
    {
        state = state * 1103515245u + 12345u;
        now += 1 + (state >> 8) % 70000;  // 0 to 70 ms
        scheduler.steps_for_frame(now);
        ASSERT_EQ(scheduler.steps(), 1 + (now - origin) / (16 * ms)) << frame;
    }
    EXPECT_EQ(scheduler.given_up_us(), 0u);
}

TEST(StepScheduler, WaitForTheNextStep)
{
    Cstep_scheduler scheduler(16);
    EXPECT_EQ(scheduler.wait_for_next_step_us(0), 0u) << "before the first frame";
    EXPECT_EQ(scheduler.steps_for_frame(1000 * ms), 1u);
    EXPECT_EQ(scheduler.wait_for_next_step_us(1000 * ms), 16 * ms);
    EXPECT_EQ(scheduler.wait_for_next_step_us(1010 * ms), 6 * ms);
    EXPECT_EQ(scheduler.wait_for_next_step_us(1020 * ms), 0u) << "a step is due";
    EXPECT_EQ(scheduler.steps_for_frame(1020 * ms), 1u);
    EXPECT_EQ(scheduler.wait_for_next_step_us(1020 * ms), 12 * ms);
}

TEST(StepScheduler, AClockThatGoesBackOwesNothing)
{
    Cstep_scheduler scheduler(16);
    EXPECT_EQ(scheduler.steps_for_frame(100 * ms), 1u);
    EXPECT_EQ(scheduler.steps_for_frame(50 * ms), 0u);
    EXPECT_EQ(scheduler.steps_for_frame(132 * ms), 2u);
}
}  // namespace
