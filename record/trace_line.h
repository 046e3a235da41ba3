#ifndef REDEZE_RECORD_TRACE_LINE_H
#define REDEZE_RECORD_TRACE_LINE_H

#include <cstddef>
#include <string>

#include <irrTypes.h>

#include "judge/frame_record.h"
#include "text/decimal_text.h"

// The CSV header line, with its line feed:
// time_ms,x_mm,z_mm,heading_deg,speed_mm_s,left_mm,right_mm,front_mm,top_mm,
// progress_mm,lateral_mm,lap,contact
std::string trace_header();
// One comma-separated line with a line feed for a frame: where the car was at
// its end, what its lidars measured during it, and how the run is judged.
// The time, laps and contact (0 or 1) as integers, the others with a fixed
// number of decimals and a point whatever the locale, so that equal runs give
// equal bytes. Without a centre line (has_centre_line false) the progress and
// lateral fields are empty.
std::string trace_line(const frame_record& frame, bool has_centre_line);

// The same line written into out, which has room for max_trace_line_chars;
// returns its length. No allocation: the session writes one per frame.
// Room for: two counts, ten fixed-point fields with their commas, the
// contact flag, the empty fields' commas and the line feed.
constexpr std::size_t max_trace_line_chars = 2 * (max_unsigned_chars + 1) + 10 * (max_fixed_chars + 1) + 4;
std::size_t write_trace_line(char* out, const frame_record& frame, bool has_centre_line);

#endif
