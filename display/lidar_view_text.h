#ifndef REDEZE_DISPLAY_LIDAR_VIEW_TEXT_H
#define REDEZE_DISPLAY_LIDAR_VIEW_TEXT_H

#include <irrlicht.h>

// The read-out of one lidar view: the label, ":" and the range in whole
// centimetres truncated towards zero (range in mm), or "0" when the beam
// hit nothing. For example "Left:153" or "Top:0".
irr::core::stringw lidar_view_text(const irr::core::stringw& label, bool hit, irr::f32 range_mm);

#endif
