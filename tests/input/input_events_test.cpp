/*
 * Sends key and joystick events to a headless Capp and checks what they change in the app, the car
 * and the autopilot. The fixture starts the app and installs an autopilot that records its inputs,
 * so a test can see how often it was called and with what. Joystick events go into joystick_state,
 * and read_joystick() turns that into the user commands, so the event must be sent before the
 * read. The axis functions are also tested alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "input/Csettings.h"
#include "input/joystick_axes.h"
#include "sim/Cautopilot.h"
#include "sim/Crobot_animator.h"
#include "tests/support/headless_app.h"

using namespace irr;

namespace
{
// Stores a copy of each input and answers with the same two outputs at every call, whatever the
// input.
class Crecording_autopilot : public Cautopilot
{
public:
    void compute(autopilot_input input, f32* output) override
    {
        calls.push_back(input);
        output[0] = 0.25f;
        output[1] = 0.5f;
    }
    std::vector<autopilot_input> calls;
};

class InputEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failure here skips the test body, so no test runs with app still null.
        ASSERT_TRUE(headless.start_quietly());
        app = headless.app.get();
        app->set_autopilot(&autopilot);
    }

    void moving_car()
    {
        // Both values are nonzero, so a stop is visible as a change to zero.
        app->robot_animator->speed = 2500.f;
        app->robot_animator->acceleration = 300.f;
    }

    Cheadless_app headless;
    Capp* app = nullptr;
    Crecording_autopilot autopilot;
};

TEST_F(InputEvents, F3StopsTheCarAndRestartsTheAutopilotEachPress)
{
    // The second press comes with the autopilot already on: it must restart it, not switch it off.
    // The times are 1234 and 2468, so a stale time would be caught.
    for (u32 press = 1; press <= 2; ++press)
    {
        moving_car();
        app->robot_animator->throttle = 0.7f;
        app->device->getTimer()->setTime(1234 * press);
        headless.press(KEY_F3);
        EXPECT_TRUE(app->autopilot_active);
        EXPECT_EQ(app->robot_animator->speed, 0.f);
        EXPECT_EQ(app->robot_animator->acceleration, 0.f);
        EXPECT_EQ(app->robot_animator->last_update_ms, 1234 * press);
        EXPECT_EQ(app->robot_animator->throttle, 0.7f) << "commands are the frame step's business";
        ASSERT_EQ(autopilot.calls.size(), press);
        const autopilot_input& call = autopilot.calls.back();
        EXPECT_EQ(call.restart, 1);
        EXPECT_EQ(call.time_ms, 1234 * press);
        EXPECT_EQ(call.left + call.right + call.front + call.top + call.speed, 0.f);
        EXPECT_EQ(call.user_steering + call.user_throttle, 0.f);
    }
}

TEST_F(InputEvents, FunctionKeysAndReleases)
{
    headless.press(KEY_F3);
    moving_car();
    headless.press(KEY_F4, false);
    EXPECT_TRUE(app->autopilot_active) << "a release does nothing";
    headless.press(KEY_F4);
    EXPECT_FALSE(app->autopilot_active);
    EXPECT_EQ(app->robot_animator->speed, 0.f);

    moving_car();
    headless.press(KEY_F4);
    EXPECT_EQ(app->robot_animator->speed, 0.f) << "F4 stops the car with the autopilot off too";
    EXPECT_EQ(app->robot_animator->acceleration, 0.f);

    // Held key: every repeated pressed event toggles.
    const bool views = app->show_lidar_views;
    headless.press(KEY_F5);
    EXPECT_NE(app->show_lidar_views, views);
    headless.press(KEY_F5);
    EXPECT_EQ(app->show_lidar_views, views);
    headless.press(KEY_F5, false);
    EXPECT_EQ(app->show_lidar_views, views);

    headless.press(KEY_F11);
    EXPECT_EQ(app->smgr->getActiveCamera(), app->onboard_camera);
    headless.press(KEY_F10);
    EXPECT_EQ(app->smgr->getActiveCamera(), app->overview_camera);
    // A second F10 keeps the overview camera, so the key selects a view and does not toggle.
    headless.press(KEY_F10);
    EXPECT_EQ(app->smgr->getActiveCamera(), app->overview_camera);

    headless.press(KEY_KEY_A);
    headless.press(KEY_F1);
    EXPECT_EQ(app->smgr->getActiveCamera(), app->overview_camera);
    // The one call is from F3 at the top; F4 and the other keys pressed here add none.
    EXPECT_EQ(autopilot.calls.size(), 1u);
}

TEST_F(InputEvents, F2ResetsTheRace)
{
    // Laps, autopilot and car position are all moved away from their reset values first, so the
    // checks after F2 see a real change.
    app->lap_times.push_back(12.f);
    app->lap_count = 1;
    app->first_crossing = false;
    headless.press(KEY_F3);
    app->body_node->setPosition(core::vector3df(100, 25, -100));
    app->device->getTimer()->setTime(7777);
    headless.press(KEY_F2);
    EXPECT_FALSE(app->autopilot_active);
    EXPECT_TRUE(app->first_crossing);
    // The crossing time is set to the moment of the reset, not to zero.
    EXPECT_EQ(app->last_crossing_ms, 7777u);
    EXPECT_EQ(app->lap_times.size(), 0u);
    EXPECT_EQ(app->body_node->getPosition(), core::vector3df(8600, 25, -5000));
}

TEST_F(InputEvents, OnlyTheConfiguredJoystickIsKept)
{
    // The shipped settings name joystick 0.
    headless.joystick(1, {1000, 2000, 3000, 0, 0, 0});
    EXPECT_EQ(app->joystick_state.Axis[0], 0);
    headless.joystick(0, {-5, 6, 7, 8, 9, 10});
    EXPECT_EQ(app->joystick_state.Axis[0], -5);
    EXPECT_EQ(app->joystick_state.Axis[5], 10);
    headless.joystick(2, {1, 1, 1, 1, 1, 1});
    EXPECT_EQ(app->joystick_state.Axis[0], -5);
}

TEST_F(InputEvents, ReadJoystickMapsTheConfiguredAxes)
{
    // Pretend a joystick was found at start-up: the shipped settings steer
    // with axis 0 and drive with axis 1.
    app->joysticks.push_back(SJoystickInfo());
    headless.joystick(0, {16384, -32768, 0, 0, 0, 0});
    app->read_joystick();
    // 16384 / 32767 is just over 0.5. The throttle axis is inverted and not clamped, so -32768
    // gives slightly more than 1.
    EXPECT_FLOAT_EQ(app->user_steering, 16384.f / 32767.f);
    EXPECT_FLOAT_EQ(app->user_throttle, 32768.f / 32767.f);
}

TEST_F(InputEvents, NoJoystickKeepsBothCommandsAtZero)
{
    app->joysticks.clear();
    // The axes are far from centre, so the zeros come from the empty joystick list.
    headless.joystick(0, {30000, -30000, 0, 0, 0, 0});
    app->read_joystick();
    EXPECT_EQ(app->user_steering, 0.f);
    EXPECT_EQ(app->user_throttle, 0.f);
}

TEST(JoystickAxes, DeadZoneInversionAndRange)
{
    // The dead zone ends between 1638 / 32767 = 0.04999 and 1639 / 32767 = 0.05002. Beyond it the
    // value is not rescaled, so the output jumps from 0 to about 0.05.
    const struct
    {
        s16 axis;
        f32 steering;
        f32 throttle;
    } cases[] = {
        {0, 0.f, 0.f},      {1638, 0.f, 0.f},
        {-1638, 0.f, 0.f},  {1639, 1639.f / 32767.f, -1639.f / 32767.f},
        {32767, 1.f, -1.f}, {-32768, -32768.f / 32767.f, 32768.f / 32767.f},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(steering_from_axis(c.axis), c.steering) << c.axis;
        EXPECT_EQ(throttle_from_axis(c.axis), c.throttle) << c.axis;
    }
    EXPECT_NEAR(steering_from_axis(1639), 0.05002f, 1e-5f);
    EXPECT_FLOAT_EQ(steering_from_axis(-32768), -1.0000305f);
}

TEST(JoystickAxes, IndicesOutsideTheRecordReadAsCentred)
{
    SEvent::SJoystickEvent state;
    // Each axis gets its own value, 100 to 600, so a wrong index cannot pass for the right one.
    for (int i = 0; i < 6; ++i)
        state.Axis[i] = static_cast<s16>(100 * (i + 1));
    EXPECT_EQ(joystick_axis(state, 0), 100);
    EXPECT_EQ(joystick_axis(state, 5), 600);
    EXPECT_EQ(joystick_axis(state, 6), 0);
    EXPECT_EQ(joystick_axis(state, -1), 0);
    EXPECT_EQ(joystick_axis(state, 2147483647), 0);
}

TEST(JoystickSettings, MissingAxisKeysUseAxisZeroForBoth)
{
    Cheadless_app headless;
    ASSERT_TRUE(headless.start_quietly());
    Capp& app = *headless.app;
    // With both keys gone, steering and throttle read axis 0: -20000 steers by about -0.61 and,
    // inverted, drives by 0.61. The 5000 on axis 1 goes unused.
    app.settings->values.remove(L"joystick:direction");
    app.settings->values.remove(L"joystick:throttle");
    app.joysticks.push_back(SJoystickInfo());
    headless.joystick(0, {-20000, 5000, 0, 0, 0, 0});
    app.read_joystick();
    EXPECT_FLOAT_EQ(app.user_steering, -20000.f / 32767.f);
    EXPECT_FLOAT_EQ(app.user_throttle, 20000.f / 32767.f);
}
}  // namespace
