#include "session/Cwindow_keys.h"

#include <utility>

#include "app/Capp.h"

Cwindow_keys::Cwindow_keys(Capp& application, std::function<irr::u32()> session_time,
                           std::function<void()> on_race_reset)
    : app(application), now(std::move(session_time)), race_reset(std::move(on_race_reset))
{
}

bool Cwindow_keys::OnEvent(const irr::SEvent& event)
{
    if (event.EventType == irr::EET_KEY_INPUT_EVENT && event.KeyInput.PressedDown)
    {
        // As Capp::OnEvent acts on them, at the session's time; every pressed
        // event acts, key repeats included.
        if (event.KeyInput.Key == irr::KEY_F2)
        {
            app.reset_race(now());
            race_reset();
            return false;
        }
        if (event.KeyInput.Key == irr::KEY_F3)
        {
            app.start_autopilot(now());
            return false;
        }
    }
    return app.OnEvent(event);
}
