#ifndef REDEZE_SESSION_CWINDOW_KEYS_H
#define REDEZE_SESSION_CWINDOW_KEYS_H

#include <functional>

#include <irrlicht.h>

class Capp;

// The keys of a session shown in a window (the fixed step): the engine hands
// the window's events here, and the application gets them as it would, but
// F2 and F3 act at the session's time instead of the engine timer's, which a
// session never reads nor sets. After F2 the session is told, so that its
// judgement starts again with the race.
class Cwindow_keys : public irr::IEventReceiver
{
public:
    // now: the session's simulated time, ms; race_reset: called after F2's reset.
    Cwindow_keys(Capp& app, std::function<irr::u32()> now, std::function<void()> race_reset);

    bool OnEvent(const irr::SEvent& event) override;

private:
    Capp& app;
    std::function<irr::u32()> now;
    std::function<void()> race_reset;
};

#endif
