#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/Capp.h"
#include "app/joystick_report.h"
#include "tests/support/headless_app.h"

using namespace irr;

namespace
{
SJoystickInfo joystick_info(const char* name, u32 axes, u32 buttons, decltype(SJoystickInfo::PovHat) hat)
{
    SJoystickInfo info;
    info.Joystick = 7;  // the listing numbers entries by position, not by this
    info.Name = name;
    info.Axes = axes;
    info.Buttons = buttons;
    info.PovHat = hat;
    return info;
}

std::string report(bool activated, const core::array<SJoystickInfo>& joysticks)
{
    std::ostringstream out;
    write_joystick_report(out, activated, joysticks);
    return out.str();
}

TEST(JoystickReport, ListsEveryJoystickByPosition)
{
    core::array<SJoystickInfo> none;
    EXPECT_EQ(report(false, none), "Joystick support is not enabled.\n");
    EXPECT_EQ(report(true, none), "Joystick support is enabled and 0 joystick(s) are present.\n");

    core::array<SJoystickInfo> one;
    one.push_back(joystick_info("Pad", 6, 12, SJoystickInfo::POV_HAT_PRESENT));
    EXPECT_EQ(report(true, one),
              "Joystick support is enabled and 1 joystick(s) are present.\n"
              "Joystick 0:\n\tName: 'Pad'\n\tAxes: 6\n\tButtons: 12\n\tHat is: present\n");

    core::array<SJoystickInfo> two;
    two.push_back(joystick_info("A", 2, 1, SJoystickInfo::POV_HAT_ABSENT));
    two.push_back(joystick_info("B", 3, 0, SJoystickInfo::POV_HAT_UNKNOWN));
    EXPECT_EQ(report(true, two),
              "Joystick support is enabled and 2 joystick(s) are present.\n"
              "Joystick 0:\n\tName: 'A'\n\tAxes: 2\n\tButtons: 1\n\tHat is: absent\n"
              "Joystick 1:\n\tName: 'B'\n\tAxes: 3\n\tButtons: 0\n\tHat is: unknown\n");
}

TEST(Startup, PrintsProgressSettingsAndJoysticksInOrder)
{
    Cheadless_app headless;
    headless.app->options.logging_level = ELL_NONE;  // engine log lines aside
    ::testing::internal::CaptureStdout();
    const bool started = headless.start();
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started) << out;

    std::ostringstream joysticks;
    write_joystick_report(joysticks, true, headless.app->joysticks);
    EXPECT_EQ(out,
              "load pak ... [OK]\n"
              "load settings ...\n"
              "joystick:device 0\n"
              "joystick:direction 0\n"
              "joystick:throttle 1\n"
              "load settings ... [OK]\n" +
                  joysticks.str());
}

TEST(Startup, MissingArchiveStopsBeforeSettings)
{
    Cheadless_app headless("/nonexistent/sim.pk3");
    headless.app->options.logging_level = ELL_NONE;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(headless.start());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "load pak ...");
    EXPECT_EQ(headless.app->settings, nullptr);
}

TEST(Startup, BuildsTheWorldAndTruncatesTelemetry)
{
    Cheadless_app headless;
    headless.folder.write("telemetry_file.csv", "old contents\r\n");
    ASSERT_TRUE(headless.start_quietly());
    Capp& app = *headless.app;

    EXPECT_NE(app.font_small, nullptr);
    EXPECT_NE(app.font_large, nullptr);
    EXPECT_NE(app.guienv->getBuiltInFont(), nullptr);
    EXPECT_NE(app.border_node, nullptr);
    EXPECT_NE(app.lap_gate_node, nullptr);
    EXPECT_NE(app.body_node, nullptr);
    EXPECT_NE(app.robot_animator, nullptr);
    EXPECT_EQ(app.smgr->getActiveCamera(), app.overview_camera);
    EXPECT_NE(app.speed_value_text, nullptr);
    ASSERT_NE(app.telemetry_file, nullptr);
    EXPECT_EQ(read_file_bytes(headless.path("telemetry_file.csv")), "");
}

TEST(Startup, WithoutRenderingHasNoFontsAndStillBuildsThePanel)
{
    Cheadless_app headless;
    headless.app->options.render = false;
    ASSERT_TRUE(headless.start_quietly());
    Capp& app = *headless.app;

    EXPECT_EQ(app.font_small, nullptr);
    EXPECT_EQ(app.font_large, nullptr);
    EXPECT_EQ(app.guienv->getBuiltInFont(), nullptr);
    EXPECT_EQ(app.guienv->getSkin()->getFont(), nullptr);
    ASSERT_NE(app.speed_value_text, nullptr);
    EXPECT_EQ(app.speed_value_text->getOverrideFont(), nullptr);
    ASSERT_NE(app.best_time_text, nullptr);
    EXPECT_TRUE(headless.step_at(16));
    // The panel is still safe to fill and draw on demand.
    app.update_panel();
    app.draw_frame();
    EXPECT_TRUE(headless.step_at(32));
}

TEST(Startup, ClosedBeforeTheFirstFrameLeavesAnEmptyTelemetryFile)
{
    Cheadless_app headless;
    headless.folder.write("telemetry_file.csv", "old");
    ASSERT_TRUE(headless.start_quietly());
    headless.app->device->closeDevice();
    EXPECT_FALSE(headless.step_at(16));
    headless.app.reset();
    EXPECT_EQ(read_file_bytes(headless.path("telemetry_file.csv")), "");
}
}  // namespace
