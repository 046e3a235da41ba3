#ifndef REDEZE_APP_JOYSTICK_REPORT_H
#define REDEZE_APP_JOYSTICK_REPORT_H

#include <ostream>

#include <irrlicht.h>

// The start-up listing of the joysticks the engine found, one line per
// fact, each flushed. `activated` is activateJoysticks' result.
void write_joystick_report(std::ostream& out, bool activated,
                           const irr::core::array<irr::SJoystickInfo>& joysticks);

#endif
