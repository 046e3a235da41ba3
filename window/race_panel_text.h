#ifndef REDEZE_WINDOW_RACE_PANEL_TEXT_H
#define REDEZE_WINDOW_RACE_PANEL_TEXT_H

#include <cstddef>

#include <irrlicht.h>

// One row of a race's panel in the window, a car in the race's order: its
// position, its number, its completed laps and its latest lap's time as the
// lap rows show it ("%.2fs", "---s" before the first), with "> " in front of
// the car that the on-board camera and the lidar views follow:
// "> 1  car 2  lap 3  4.51s", "  2  car 1  lap 2  4.48s".
irr::core::stringw race_panel_row(std::size_t position, unsigned car, irr::u32 laps, irr::f32 last_lap_s,
                                  bool viewed);

#endif
