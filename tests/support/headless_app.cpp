#include "tests/support/headless_app.h"

#include "input/key_event.h"
#include "session/null_application.h"

#include <filesystem>
#include <iostream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace irr;

std::string built_archive()
{
    return std::string(REDEZE_BUILD_DIR) + "/sim.pk3";
}

Cheadless_app::Cheadless_app(const std::string& archive)
{
    previous_folder = fs::current_path().string();
    fs::current_path(folder.path());
    app.reset(new Capp(null_application_options(archive.empty() ? built_archive() : archive)));
}

Cheadless_app::~Cheadless_app()
{
    app.reset();
    std::error_code error;
    fs::current_path(previous_folder, error);
}

bool Cheadless_app::start()
{
    const bool ok = app->init();
    if (ok)
        stop_engine_clock(*app);
    return ok;
}

bool Cheadless_app::start_quietly()
{
    ::testing::internal::CaptureStdout();
    const bool ok = start();
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (!ok)
        std::cerr << out;
    return ok;
}

bool Cheadless_app::step_at(u32 ms)
{
    app->device->getTimer()->setTime(ms);
    return app->step();
}

void Cheadless_app::press(EKEY_CODE key, bool pressed_down)
{
    app->device->postEventFromUser(key_event(key, pressed_down));
}

void Cheadless_app::joystick(u8 joystick_index, const s16 (&axes)[6])
{
    SEvent event;
    event.EventType = EET_JOYSTICK_INPUT_EVENT;
    event.JoystickEvent.ButtonStates = 0;
    for (int i = 0; i < 6; ++i)
        event.JoystickEvent.Axis[i] = axes[i];
    event.JoystickEvent.POV = 65535;
    event.JoystickEvent.Joystick = joystick_index;
    app->device->postEventFromUser(event);
}
