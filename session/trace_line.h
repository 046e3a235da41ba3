#ifndef REDEZE_SESSION_TRACE_LINE_H
#define REDEZE_SESSION_TRACE_LINE_H

#include <string>

#include <irrTypes.h>

// One frame of the headless runner's trace: where the car was at the end of
// the frame and what its lidars measured during it.
struct trace_sample
{
    irr::u32 time_ms;                  // device time of the frame
    irr::f32 x, z;                     // body origin, world mm
    irr::f32 heading_degrees;          // body rotation about Y
    irr::f32 speed;                    // mm/s
    irr::f32 left, right, front, top;  // lidar readings, mm; 0 = no echo
};

// The CSV header line, with its line feed.
std::string trace_header();
// One comma-separated line with a line feed: the time as an integer, the
// others with a fixed number of decimals and a point whatever the locale,
// so that equal runs give equal bytes.
std::string trace_line(const trace_sample& sample);

#endif
