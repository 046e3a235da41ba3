#ifndef REDEZE_INPUT_KEY_EVENT_H
#define REDEZE_INPUT_KEY_EVENT_H

#include <irrlicht.h>

// A key event as the window delivers it (no character, no modifiers), for
// programs that press keys themselves through IrrlichtDevice::postEventFromUser.
irr::SEvent key_event(irr::EKEY_CODE key, bool pressed_down);

#endif
