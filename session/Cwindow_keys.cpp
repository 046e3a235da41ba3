#include "session/Cwindow_keys.h"

#include <utility>

#include "app/Capp.h"

Cwindow_keys::Cwindow_keys(Capp& application, actions on_keys) : app(application), keys(std::move(on_keys)) {}

bool Cwindow_keys::OnEvent(const irr::SEvent& event)
{
    if (event.EventType == irr::EET_KEY_INPUT_EVENT && event.KeyInput.PressedDown)
    {
        // As Capp::OnEvent acts on them, on the session's car; every pressed
        // event acts, key repeats included.
        switch (event.KeyInput.Key)
        {
        case irr::KEY_F2:
            keys.race_reset();
            return false;
        case irr::KEY_F3:
            keys.start_autopilot();
            return false;
        case irr::KEY_F4:
            keys.stop_autopilot();
            return false;
        default:
            break;
        }
    }
    return app.OnEvent(event);
}
