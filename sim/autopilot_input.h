#ifndef REDEZE_SIM_AUTOPILOT_INPUT_H
#define REDEZE_SIM_AUTOPILOT_INPUT_H

#include <irrTypes.h>

// What a driving program sees each frame. Nine 4-byte fields in a fixed order:
// the layout is part of the plug-in interface.
struct autopilot_input
{
    irr::s32 restart;  // 1 on the call that switches the autopilot on, else 0
    irr::u32 time_ms;  // engine timer, ms
    irr::f32 left;     // lidar readings of the previous frame, mm; 0 = no echo
    irr::f32 right;
    irr::f32 front;
    irr::f32 top;            // sees only the arch
    irr::f32 speed;          // car's forward speed, mm/s
    irr::f32 user_steering;  // joystick commands, [-1, 1]
    irr::f32 user_throttle;
};

static_assert(sizeof(autopilot_input) == 36, "autopilot_input must stay nine packed 4-byte fields");

#endif
