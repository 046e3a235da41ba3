#ifndef REDEZE_RECORD_TRACE_LINE_H
#define REDEZE_RECORD_TRACE_LINE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <irrTypes.h>

#include "judge/frame_record.h"
#include "text/decimal_text.h"

// A trace is CSV text: its facts line, the header line, then one line per
// frame. Traces written before they had the facts line start with the
// header; readers take both.

// The built-in car's name, the vehicle of every trace today.
constexpr const char* model_car_name = "model-car";

// What a trace records about its run, so that it is drawn and played on its
// own track: the first line,
//   # track=NAME walls=HEX vehicle=NAME
// track: the track's name (its centre line's, else the archive's file name
// without ".pk3"); walls: the walls' fingerprint (world/track_fingerprint.h)
// as 16 lower-case hex digits; vehicle: the car's name. Words are KEY=VALUE
// separated by one blank; a reader ignores the keys it does not know, so that
// a field can be added without breaking it.
struct trace_facts
{
    std::string track;
    std::uint64_t walls = 0;
    std::string vehicle = model_car_name;
};

// The facts line, with its line feed. A character of a name other than a
// letter, a digit, '.', '_' or '-' is written as '_' (names are single words).
std::string trace_facts_line(const trace_facts& facts);
// Reads a facts line (without its line feed, after its "# "): the keys track,
// walls and vehicle when present. False with one line in error for a word
// that is not KEY=VALUE or a walls value that is not 16 hex digits; has_walls
// says whether the line gave the fingerprint.
bool read_trace_facts(std::string_view words, trace_facts& facts, bool& has_walls, std::string& error);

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
