#ifndef REDEZE_APP_LAP_EVENT_H
#define REDEZE_APP_LAP_EVENT_H

#include <irrTypes.h>

// What the lap timing saw at the start of a frame, from the previous frame's
// pose: nothing, the first passage through the arch (the timing starts), or
// a later passage that completes a lap of lap_s seconds.
struct lap_event
{
    enum class kind
    {
        none,
        timing_started,
        lap_completed,
    };
    kind what = kind::none;
    irr::f32 lap_s = 0.f;  // the completed lap's time, s; 0 otherwise
};

#endif
