#include "app/Capp.h"

#include "input/Csettings.h"
#include "input/joystick_axes.h"
#include "sim/Cautopilot.h"
#include "sim/Crobot_animator.h"

using namespace irr;

bool Capp::OnEvent(const SEvent& event)
{
    if (event.EventType == EET_JOYSTICK_INPUT_EVENT)
    {
        // Looked up per event: the settings are the only source of truth.
        const s32 wanted = settings ? settings->get_int(L"joystick:device") : 0;
        if (event.JoystickEvent.Joystick == wanted)
            joystick_state = event.JoystickEvent;
    }
    else if (event.EventType == EET_KEY_INPUT_EVENT && event.KeyInput.PressedDown)
    {
        // Every pressed event acts, key repeats included; releases do nothing.
        switch (event.KeyInput.Key)
        {
        case KEY_F2:
            reset_race();
            break;
        case KEY_F3:
            start_autopilot(device->getTimer()->getTime());
            break;
        case KEY_F4:
            robot_animator->speed = 0.f;
            robot_animator->acceleration = 0.f;
            autopilot_active = false;
            break;
        case KEY_F5:
            show_lidar_views = !show_lidar_views;
            break;
        case KEY_F10:
            smgr->setActiveCamera(overview_camera);
            break;
        case KEY_F11:
            smgr->setActiveCamera(onboard_camera);
            break;
        default:
            break;
        }
    }
    // The GUI and the scene manager still see every event.
    return false;
}

void Capp::start_autopilot(u32 now)
{
    robot_animator->speed = 0.f;
    robot_animator->acceleration = 0.f;
    // The next motion step measures its time step from now.
    robot_animator->last_update_ms = now;
    autopilot_active = true;
    if (autopilot)
    {
        autopilot_input record;
        record.restart = 1;
        record.time_ms = now;
        record.left = 0.f;
        record.right = 0.f;
        record.front = 0.f;
        record.top = 0.f;
        record.speed = 0.f;
        record.user_steering = 0.f;
        record.user_throttle = 0.f;
        f32 discarded[2] = {0.f, 0.f};
        autopilot->compute(record, discarded);
    }
}

void Capp::read_joystick()
{
    if (joysticks.empty())
        return;
    const s32 steering_axis = settings->get_int(L"joystick:direction");
    const s32 throttle_axis = settings->get_int(L"joystick:throttle");
    user_steering = steering_from_axis(joystick_axis(joystick_state, steering_axis));
    user_throttle = throttle_from_axis(joystick_axis(joystick_state, throttle_axis));
}
