#ifndef REDEZE_DISPLAY_GAUGE_PRIMITIVES_H
#define REDEZE_DISPLAY_GAUGE_PRIMITIVES_H

#include <irrlicht.h>

// One 2D drawing call of the gauges, in window pixels (x to the right, y
// downwards) and an ARGB colour.
struct gauge_primitive
{
    enum kind_type
    {
        rectangle_outline,  // rectangle
        filled_rectangle,   // rectangle; may be empty or upside down near zero
        line,               // start to end, both ends included
        polygon             // regular polygon outline around start
    };

    kind_type kind;
    irr::core::recti rectangle;  // (upper left)-(lower right)
    irr::core::position2di start;
    irr::core::position2di end;
    irr::f32 radius;  // pixels
    irr::s32 vertex_count;
    irr::video::SColor colour;
};

// The throttle bar and the steering bar, in drawing order, for commands in
// [-1, 1] (steering > 0 to the right, throttle > 0 drives, < 0 brakes).
// Throttle fills green upwards and brakes fill red downwards from the zero
// mark at y 60; steering fills grey from the centre at x 1690 to a red
// needle. Magnitudes up to 0.01 leave the fill empty and, below 0.01, put
// the red needle on the zero mark; exactly 0.01 draws neither.
irr::core::array<gauge_primitive> command_gauge_primitives(irr::f32 steering, irr::f32 throttle);

// The acceleration diagram, in drawing order: axes, rings at 5, 10 and
// 15 m/s^2 around (1400, 100), and a red dot for the longitudinal
// (up when speeding up) and lateral (right in a right turn) accelerations
// in mm/s^2, at 0.005 pixel per mm/s^2, not clamped to the diagram.
irr::core::array<gauge_primitive> acceleration_gauge_primitives(irr::f32 longitudinal, irr::f32 lateral);

#endif
