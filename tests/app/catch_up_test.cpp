#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "app/Capp.h"
#include "app/Ccatch_up.h"
#include "sim/Cbasic_autopilot.h"
#include "tests/support/headless_app.h"
#include "tests/support/temp_dir.h"

namespace
{
std::vector<std::uint32_t> times(const Ccatch_up& frame)
{
    std::vector<std::uint32_t> t;
    for (std::uint32_t k = 1; k <= frame.count(); ++k)
        t.push_back(frame.time(k));
    return t;
}

TEST(CatchUp, SubStepTimesForATableOfFrames)
{
    // The previous frame's time, this frame's, and the sub-steps' times
    // (none: the variable step takes the frame whole at now).
    const std::vector<std::uint32_t> capped = {1015, 1031, 1046, 1062, 1078, 1093, 1109, 1125,
                                               1140, 1156, 1171, 1187, 1203, 1218, 1234, 1250};
    const struct
    {
        std::uint32_t previous, now;
        std::vector<std::uint32_t> times;
        std::uint32_t end, given_up;
    } cases[] = {
        // clang-format off
        {1000, 1000, {}, 1000, 0},                          // no time has passed
        {1000, 1016, {}, 1016, 0},
        {1000, 1040, {}, 1040, 0},                          // the longest whole frame: 25 a second
        {1000, 1041, {1013, 1027, 1041}, 1041, 0},          // just above: three parts
        {1000, 1048, {1016, 1032, 1048}, 1048, 0},          // three whole 16 ms steps
        {1000, 1049, {1012, 1024, 1036, 1049}, 1049, 0},    // a fourth, not a 1 ms remainder
        {1000, 1100, {1014, 1028, 1042, 1057, 1071, 1085, 1100}, 1100, 0},  // 10 frames a second
        {1000, 1250, capped, 1250, 0},                      // exactly the cap
        {1000, 1251, capped, 1250, 1},                      // just beyond: a millisecond given up
        {1000, 4000, capped, 1250, 2750},                   // a window dragged for 3 s
        {0xFFFFFFF0u, 0x20u, {0x0u, 0x10u, 0x20u}, 0x20u, 0},  // across the clock's wrap-around
        // clang-format on
    };
    for (const auto& c : cases)
    {
        const Ccatch_up frame(c.previous, c.now);
        EXPECT_EQ(times(frame), c.times) << c.previous << " -> " << c.now;
        EXPECT_EQ(frame.count(), c.times.size()) << c.previous << " -> " << c.now;
        EXPECT_EQ(frame.end(), c.end) << c.previous << " -> " << c.now;
        EXPECT_EQ(frame.given_up_ms(), c.given_up) << c.previous << " -> " << c.now;
    }
}

TEST(CatchUp, EverySubStepIsAWholeStepOfAtMost16Ms)
{
    // Over every frame length up to beyond the cap: the sub-steps follow on
    // from the previous frame without a gap, each 12 to 16 ms long (never a
    // sliver of a remainder), and reach the frame's time or the cap.
    for (std::uint32_t length = Ccatch_up::longest_whole_ms + 1; length <= 400; ++length)
    {
        const std::uint32_t previous = 7777;
        const Ccatch_up frame(previous, previous + length);
        ASSERT_GE(frame.count(), 3u) << length;
        std::uint32_t at = previous;
        for (std::uint32_t t : times(frame))
        {
            ASSERT_GE(t - at, 12u) << length;
            ASSERT_LE(t - at, Ccatch_up::longest_sub_step_ms) << length;
            at = t;
        }
        const std::uint32_t made = length < Ccatch_up::max_catch_up_ms ? length : Ccatch_up::max_catch_up_ms;
        EXPECT_EQ(at, previous + made) << length;
        EXPECT_EQ(frame.end(), at) << length;
        EXPECT_EQ(frame.given_up_ms(), length - made) << length;
    }
}
}  // namespace

namespace
{
using irr::u32;

// Real durations of the drawn frames, ms, in a cycle: whole frames (at most
// 40 ms), frames just and far beyond it, and one beyond the cap.
const u32 frame_durations_ms[] = {16, 40, 41, 16, 300, 16, 80, 23, 57, 16, 1000, 33};
const u32 loop_start_ms = 1000;
const u32 loop_frames = 240;

// The clock of a window drawing at the durations above, in the null
// device of a test: once the frame's last step has asked the autopilot and
// moved the car (the step at the clock's reading), the clock moves on to
// the next frame's start. It animates an empty node made after the car's,
// so it comes last in the animation pass, after the lidars. After
// loop_frames frames it closes the device, which ends the frame loop.
class Cframe_clock : public irr::scene::ISceneNodeAnimator
{
public:
    explicit Cframe_clock(Capp& app) : app(app) {}
    void animateNode(irr::scene::ISceneNode*, u32 time_ms) override
    {
        // Not the drawing pass after the last sub-step: nothing was asked since.
        irr::ITimer* timer = app.device->getTimer();
        if (!asked || time_ms != timer->getTime())
            return;
        asked = false;
        if (++frames == loop_frames)
            app.device->closeDevice();
        else
            timer->setTime(time_ms + frame_durations_ms[frames % std::size(frame_durations_ms)]);
    }
    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode*, irr::scene::ISceneManager*) override
    {
        return nullptr;
    }
    bool asked = false;

private:
    Capp& app;
    u32 frames = 0;
};

// The basic autopilot, telling the clock that a step has asked it.
class Casked_autopilot : public Cautopilot
{
public:
    explicit Casked_autopilot(Cframe_clock& clock) : clock(clock) {}
    void compute(autopilot_input input, irr::f32* output) override
    {
        driver.compute(input, output);
        if (!input.restart)
            clock.asked = true;
    }

private:
    Cbasic_autopilot driver;
    Cframe_clock& clock;
};

// The window's frame loop (Capp::run) against the same frames made by hand:
// a frame of at most 40 ms is step's frame, a longer one the sub-steps'
// simulate calls and one draw_frame, with the clock set back where the cap
// gives real time up. The telemetry and the lap lines must be the same bytes.
TEST(CatchUpFrameLoop, RunMakesTheSubStepsOfLongFramesAndStepsTheOthersWhole)
{
    Cheadless_app looped;
    Cheadless_app by_hand;
    looped.app->options.telemetry = looped.path("telemetry_file.csv").c_str();
    by_hand.app->options.telemetry = by_hand.path("telemetry_file.csv").c_str();
    ASSERT_TRUE(looped.start_quietly());
    ASSERT_TRUE(by_hand.start_quietly());
    Cframe_clock* clock = new Cframe_clock(*looped.app);
    looped.app->smgr->addEmptySceneNode()->addAnimator(clock);
    clock->drop();
    Casked_autopilot asked_autopilot(*clock);
    Cbasic_autopilot autopilot;
    looped.app->set_autopilot(&asked_autopilot);
    by_hand.app->set_autopilot(&autopilot);
    for (Cheadless_app* h : {&looped, &by_hand})
    {
        h->app->joysticks.clear();
        h->app->device->getTimer()->setTime(loop_start_ms);
        h->press(irr::KEY_F3);
    }

    ::testing::internal::CaptureStdout();
    looped.app->run();
    const std::string looped_laps = ::testing::internal::GetCapturedStdout();

    ::testing::internal::CaptureStdout();
    u32 steps = 0;
    u32 now = loop_start_ms;
    u32 previous = now;
    for (u32 frame = 0; frame < loop_frames; ++frame)
    {
        const Ccatch_up catch_up(previous, now);
        if (frame == 0 || catch_up.count() == 0)
        {
            ASSERT_TRUE(by_hand.step_at(now));
            previous = now;
            ++steps;
        }
        else
        {
            by_hand.app->device->getTimer()->setTime(catch_up.end());
            for (u32 k = 1; k <= catch_up.count(); ++k)
                by_hand.app->simulate(catch_up.time(k));
            by_hand.app->draw_frame();
            previous = catch_up.end();
            steps += catch_up.count();
        }
        now = previous + frame_durations_ms[(frame + 1) % std::size(frame_durations_ms)];
    }
    const std::string by_hand_laps = ::testing::internal::GetCapturedStdout();

    ASSERT_TRUE(looped.app->close_telemetry());
    ASSERT_TRUE(by_hand.app->close_telemetry());
    const std::string telemetry = read_file_bytes(looped.path("telemetry_file.csv"));
    EXPECT_EQ(telemetry, read_file_bytes(by_hand.path("telemetry_file.csv")));
    EXPECT_EQ(static_cast<u32>(std::count(telemetry.begin(), telemetry.end(), '\n')), steps);
    EXPECT_GT(steps, 2 * loop_frames) << "long frames were caught up";
    EXPECT_EQ(looped_laps, by_hand_laps);
    EXPECT_NE(looped_laps.find("#1 "), std::string::npos) << "the car laps; lines: " << looped_laps;
    EXPECT_EQ(looped.app->body_node->getAbsolutePosition(), by_hand.app->body_node->getAbsolutePosition());
}
}  // namespace
