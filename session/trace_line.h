#ifndef REDEZE_SESSION_TRACE_LINE_H
#define REDEZE_SESSION_TRACE_LINE_H

#include <cstddef>
#include <string>

#include <irrTypes.h>

#include "app/decimal_text.h"

// One frame of a session's trace: where the car was at the end of the frame,
// what its lidars measured during it, and how the run is judged.
struct trace_sample
{
    irr::u32 time_ms;                  // simulated time of the frame
    irr::f32 x, z;                     // body origin, world mm
    irr::f32 heading_degrees;          // body rotation about Y
    irr::f32 speed;                    // mm/s
    irr::f32 left, right, front, top;  // lidar readings, mm; 0 = no echo
    // Along the track's centre line, mm (only with has_centre_line): the
    // position from the start, and the signed offset, > 0 right of the line
    // in the driving direction.
    bool has_centre_line;
    double progress_mm;
    double lateral_mm;
    irr::u32 laps;  // completed laps
    bool contact;   // touched a wall during the frame
};

// The CSV header line, with its line feed:
// time_ms,x_mm,z_mm,heading_deg,speed_mm_s,left_mm,right_mm,front_mm,top_mm,
// progress_mm,lateral_mm,lap,contact
std::string trace_header();
// One comma-separated line with a line feed: the time, laps and contact (0 or
// 1) as integers, the others with a fixed number of decimals and a point
// whatever the locale, so that equal runs give equal bytes. Without a centre
// line the progress and lateral fields are empty.
std::string trace_line(const trace_sample& sample);

// The same line written into out, which has room for max_trace_line_chars;
// returns its length. No allocation: the session writes one per frame.
// Room for: two counts, ten fixed-point fields with their commas, the
// contact flag, the empty fields' commas and the line feed.
constexpr std::size_t max_trace_line_chars = 2 * (max_unsigned_chars + 1) + 10 * (max_fixed_chars + 1) + 4;
std::size_t write_trace_line(char* out, const trace_sample& sample);

#endif
