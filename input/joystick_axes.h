#ifndef REDEZE_INPUT_JOYSTICK_AXES_H
#define REDEZE_INPUT_JOYSTICK_AXES_H

#include <irrlicht.h>

// The raw value of axis `index` (-32768 .. 32767); an index outside the
// record's six axes reads as a centred axis (0).
irr::s16 joystick_axis(const irr::SEvent::SJoystickEvent& state, irr::s32 index);

// Axis value / 32767 with a plain dead zone (|value| < 0.05 gives 0, no
// rescaling); not clamped: -32768 gives -1.0000305.
irr::f32 steering_from_axis(irr::s16 value);

// As steering, but inverted: pushing the stick forward (negative axis
// values) drives.
irr::f32 throttle_from_axis(irr::s16 value);

#endif
