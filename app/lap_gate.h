#ifndef REDEZE_APP_LAP_GATE_H
#define REDEZE_APP_LAP_GATE_H

#include <irrlicht.h>

// True when p lies in the box, edges included; a coordinate that is not a
// number is outside.
bool inside_gate_box(const irr::core::aabbox3df& box, const irr::core::vector3df& p);

// An entry into the gate counts only more than 1000 ms after the previous
// accepted one (or the race reset), in wrapping u32 milliseconds.
bool gate_entry_accepted(irr::u32 last_crossing_ms, irr::u32 now);

#endif
