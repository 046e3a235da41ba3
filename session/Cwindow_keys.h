#ifndef REDEZE_SESSION_CWINDOW_KEYS_H
#define REDEZE_SESSION_CWINDOW_KEYS_H

#include <functional>

#include <irrlicht.h>

class Capp;

// The keys of a session shown in a window (the fixed step): the engine hands
// the window's events here. F2, F3 and F4 act on the session's car, at the
// session's time (a session never reads nor sets the engine timer); every
// other event goes to the application as it would (F5 the lidar views, F10
// and F11 the cameras, the mouse).
class Cwindow_keys : public irr::IEventReceiver
{
public:
    struct actions
    {
        std::function<void()> race_reset;       // F2
        std::function<void()> start_autopilot;  // F3
        std::function<void()> stop_autopilot;   // F4
    };
    Cwindow_keys(Capp& app, actions keys);

    bool OnEvent(const irr::SEvent& event) override;

private:
    Capp& app;
    actions keys;
};

#endif
