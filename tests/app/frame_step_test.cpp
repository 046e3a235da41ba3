#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_mixing.h"
#include "sim/Cautopilot.h"
#include "sim/Cbasic_autopilot.h"
#include "sim/Cfront_wheel_animator.h"
#include "sim/Clidar_animator.h"
#include "sim/Crobot_animator.h"
#include "sim/motion_model.h"
#include "tests/support/headless_app.h"

using namespace irr;

namespace
{
TEST(CommandMixing, DeadBandClampAndPassThrough)
{
    const struct
    {
        f32 autopilot, user, mixed;
    } cases[] = {
        {0.8f, 0.5f, 1.f},   {-0.8f, -0.5f, -1.f},   {0.2f, 0.3f, 0.5f},
        {1.7f, 0.f, 1.7f},    // autopilot output passes unclamped
        {1.7f, 0.04f, 1.7f},  // user within the dead band is ignored
        {1.7f, -0.05f, 1.f},  // 0.05f is above 0.05 in double: counts, and clamps
        {0.f, 0.05f, 0.05f}, {0.3f, -0.0499f, 0.3f}, {0.f, 0.f, 0.f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mix_command(c.autopilot, c.user), c.mixed) << c.autopilot << " + " << c.user;
}

TEST(CommandMixing, SmoothingConvergesByTheFactor)
{
    f32 throttle = 0.f;
    const f32 expected[] = {0.33f, 0.5511f, 0.699237f};
    for (f32 e : expected)
    {
        throttle = smooth_command(throttle, 1.f, 0.33f);
        EXPECT_NEAR(throttle, e, 1e-5f);
    }
}

class FrameStep : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(headless.start_quietly());
        app = headless.app.get();
        app->joysticks.clear();  // the test sets the user's commands itself
    }

    Cheadless_app headless;
    Capp* app = nullptr;
};

TEST_F(FrameStep, ConstantUserCommandsMoveTheCarAsTheMotionModelPredicts)
{
    app->user_throttle = 1.f;
    app->user_steering = 0.3f;

    motion_state expected;
    expected.x = 8600.f;
    expected.z = -5000.f;
    f32 wheel = 0.f;
    for (u32 frame = 1; frame <= 40; ++frame)
    {
        const u32 now = frame * 16;
        ASSERT_TRUE(headless.step_at(now));
        expected.throttle = smooth_command(expected.throttle, 1.f, 0.33f);
        expected.steering = smooth_command(expected.steering, 0.3f, 0.33f);
        wheel = smooth_command(wheel, 0.3f, 0.4f);
        motion_step(expected, now);

        ASSERT_EQ(app->robot_animator->throttle, expected.throttle) << frame;
        ASSERT_EQ(app->robot_animator->steering, expected.steering) << frame;
        ASSERT_EQ(app->front_left_wheel_animator->steering, wheel) << frame;
        ASSERT_EQ(app->front_right_wheel_animator->steering, wheel) << frame;
        ASSERT_EQ(app->robot_animator->speed, expected.speed) << frame;
        const core::vector3df p = app->body_node->getPosition();
        ASSERT_EQ(p.X, expected.x) << frame;
        ASSERT_EQ(p.Z, expected.z) << frame;
        ASSERT_EQ(app->body_node->getRotation().Y, expected.heading_degrees) << frame;
    }
    EXPECT_GT(expected.speed, 1000.f);
    EXPECT_LT(expected.heading_degrees, 0.f) << "steering right lowers the heading";
}

TEST_F(FrameStep, ThrottleSmoothingOverTheFirstFrames)
{
    app->user_throttle = 1.f;
    const f32 expected[] = {0.33f, 0.5511f, 0.6992f};
    u32 now = 0;
    for (f32 e : expected)
    {
        ASSERT_TRUE(headless.step_at(now += 16));
        EXPECT_NEAR(app->robot_animator->throttle, e, 1e-4f);
    }
}

class Cfixed_autopilot : public Cautopilot
{
public:
    void compute(autopilot_input input, f32* output) override
    {
        seen.push_back(input);
        output[0] = steering;
        output[1] = throttle;
    }
    f32 steering = 0.f;
    f32 throttle = 0.f;
    std::vector<autopilot_input> seen;
};

TEST_F(FrameStep, AutopilotSeesPreviousReadingsAndItsOutputIsMixed)
{
    Cfixed_autopilot autopilot;
    autopilot.steering = 0.8f;
    autopilot.throttle = 1.5f;
    app->set_autopilot(&autopilot);

    ASSERT_TRUE(headless.step_at(16));
    EXPECT_TRUE(autopilot.seen.empty()) << "not consulted while switched off";

    headless.press(KEY_F3);
    ASSERT_EQ(autopilot.seen.size(), 1u);
    const f32 left_before = app->lidar_left->distance;
    const f32 speed_before = app->robot_animator->speed;
    app->user_steering = 0.5f;
    app->user_throttle = 0.f;
    ASSERT_TRUE(headless.step_at(32));
    ASSERT_EQ(autopilot.seen.size(), 2u);
    const autopilot_input& input = autopilot.seen.back();
    EXPECT_EQ(input.restart, 0);
    EXPECT_EQ(input.time_ms, 32u);
    EXPECT_EQ(input.left, left_before);
    EXPECT_EQ(input.speed, speed_before);
    EXPECT_EQ(input.user_steering, 0.5f);
    // Steering 0.8 + 0.5 clamps to 1; throttle 1.5 passes unclamped.
    EXPECT_FLOAT_EQ(app->robot_animator->steering, 0.33f * 1.f);
    EXPECT_FLOAT_EQ(app->robot_animator->throttle, 0.33f * 1.5f);
}

TEST_F(FrameStep, TelemetryHasOneLinePerFrameAndCountsLaps)
{
    for (u32 frame = 1; frame <= 25; ++frame)
        ASSERT_TRUE(headless.step_at(frame * 20));
    app->lap_times.push_back(10.f);
    ASSERT_TRUE(headless.step_at(520));
    headless.press(KEY_F2);
    ASSERT_TRUE(headless.step_at(540));
    headless.app.reset();  // closes the file

    const std::string csv = read_file_bytes(headless.path("telemetry_file.csv"));
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = csv.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(csv.substr(start, end - start));
    EXPECT_EQ(start, csv.size()) << "every line ends in CR LF";
    ASSERT_EQ(lines.size(), 27u);
    EXPECT_EQ(lines[0].substr(0, 5), "0;20;");
    EXPECT_EQ(lines[25].substr(0, 6), "1;520;");
    EXPECT_EQ(lines[26].substr(0, 6), "0;540;") << "the race reset empties the lap list";
    for (const std::string& line : lines)
    {
        EXPECT_EQ(std::count(line.begin(), line.end(), ';'), 11) << line;
        EXPECT_EQ(line.back(), ';');
    }
}
}  // namespace

namespace
{
// The same frames made whole (step) and in halves (simulate, then any number
// of draw_frame calls, or none), on two applications side by side: the
// simulation's record must not depend on how often it is drawn.
TEST(FrameHalves, DrawingAsOftenAsLikedLeavesTheRunUnchanged)
{
    Cbasic_autopilot autopilot;
    Cheadless_app whole;
    Cheadless_app halves;
    // Both live at once: each writes into its own folder by a full path.
    whole.app->options.telemetry = whole.path("telemetry_file.csv").c_str();
    halves.app->options.telemetry = halves.path("telemetry_file.csv").c_str();
    ASSERT_TRUE(whole.start_quietly());
    ASSERT_TRUE(halves.start_quietly());
    for (Cheadless_app* h : {&whole, &halves})
    {
        h->app->joysticks.clear();
        h->app->set_autopilot(&autopilot);
        h->app->show_lidar_views = true;  // the views cast rays of their own
        h->press(KEY_F3);
    }

    ::testing::internal::CaptureStdout();  // lap lines
    const u32 draws_per_frame[] = {1, 0, 3, 2, 0, 0, 1};
    for (u32 frame = 1; frame <= 700; ++frame)
    {
        const u32 now = frame * 16;
        ASSERT_TRUE(whole.step_at(now));
        halves.app->device->getTimer()->setTime(now);
        halves.app->simulate(now);
        for (u32 i = 0; i < draws_per_frame[frame % 7]; ++i)
            halves.app->draw_frame();
    }
    ::testing::internal::GetCapturedStdout();
    EXPECT_GE(whole.app->lap_times.size(), 1u);
    whole.app.reset();
    halves.app.reset();
    const std::string expected = read_file_bytes(whole.path("telemetry_file.csv"));
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(read_file_bytes(halves.path("telemetry_file.csv")), expected);
}

// A run that draws nothing animates only the body and the lidars after its
// first frame: frame by frame the car's and the sensors' poses and readings,
// and the whole telemetry, are those of a drawn run.
TEST(FrameHalves, WithoutRenderingTheRunIsTheSame)
{
    Cbasic_autopilot autopilot;
    Cheadless_app drawn;
    Cheadless_app blind;
    drawn.app->options.telemetry = drawn.path("telemetry_file.csv").c_str();
    blind.app->options.telemetry = blind.path("telemetry_file.csv").c_str();
    blind.app->options.render = false;
    ASSERT_TRUE(drawn.start_quietly());
    ASSERT_TRUE(blind.start_quietly());
    for (Cheadless_app* h : {&drawn, &blind})
    {
        h->app->joysticks.clear();
        h->app->set_autopilot(&autopilot);
        h->press(KEY_F3);
    }

    auto same_pose = [](const scene::ISceneNode* a, const scene::ISceneNode* b)
    {
        return std::memcmp(a->getAbsoluteTransformation().pointer(), b->getAbsoluteTransformation().pointer(),
                           16 * sizeof(f32)) == 0;
    };
    ::testing::internal::CaptureStdout();  // lap lines
    for (u32 frame = 1; frame <= 700; ++frame)
    {
        ASSERT_TRUE(drawn.step_at(frame * 16));
        ASSERT_TRUE(blind.step_at(frame * 16));
        const Capp& a = *drawn.app;
        const Capp& b = *blind.app;
        ASSERT_TRUE(same_pose(a.body_node, b.body_node)) << "frame " << frame;
        ASSERT_TRUE(same_pose(a.lidar_top_node, b.lidar_top_node)) << "frame " << frame;
        ASSERT_TRUE(same_pose(a.border_node, b.border_node)) << "frame " << frame;
        const f32 readings_a[] = {a.lidar_left->distance, a.lidar_right->distance, a.lidar_front->distance,
                                  a.lidar_top->distance};
        const f32 readings_b[] = {b.lidar_left->distance, b.lidar_right->distance, b.lidar_front->distance,
                                  b.lidar_top->distance};
        ASSERT_EQ(std::memcmp(readings_a, readings_b, sizeof readings_a), 0) << "frame " << frame;
    }
    ::testing::internal::GetCapturedStdout();
    EXPECT_GE(drawn.app->lap_times.size(), 1u);
    drawn.app.reset();
    blind.app.reset();
    const std::string expected = read_file_bytes(drawn.path("telemetry_file.csv"));
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(read_file_bytes(blind.path("telemetry_file.csv")), expected);
}
}  // namespace
