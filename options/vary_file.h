#ifndef REDEZE_OPTIONS_VARY_FILE_H
#define REDEZE_OPTIONS_VARY_FILE_H

#include <string>
#include <string_view>

#include "session/session_options.h"
#include "sim/car_variation.h"

// A vary file (--vary-file, Python's vary=dict): the ranges a run's car is
// drawn from, as one JSON object, e.g.
//
//     {"preset": "race-day", "drive_gain_mm_s2": [7000, 8000], "command_delay_frames": 2}
//
// "preset" (optional, a preset's name; default "none") gives every range;
// each other member names a parameter (sim/car_variation.h's names) and
// gives its range as [low, high] or a fixed value as one number. The reader
// is strict: JSON's grammar for numbers, strings of printable ASCII without
// escapes, no member twice, no other member, nothing after the object, at
// most vary_file_max_bytes; then every range within its parameter's bounds,
// low <= high, whole numbers where the parameter is whole.
const std::size_t vary_file_max_bytes = 65536;

// The request the text makes (file left empty); false with one line in
// error ("line 2, column 14: ..." or "drive_gain_mm_s2: ...") and request
// untouched otherwise.
bool read_vary_text(std::string_view text, vary_request& request, std::string& error);
// The same for the file at path (request.file is path); false with one line
// in error, "vary file '<path>': ...", also when it cannot be read.
bool read_vary_file(const std::string& path, vary_request& request, std::string& error);

// The drawn values as JSON members, in the parameters' order:
// "drive_gain_mm_s2": 8123, "rolling_resistance_mm_s2": 1510, ... with the
// shortest text that reads back as the same value; a vary file with these
// as fixed values makes the same car.
std::string vary_values_json(const car_variation& variation);
// The same as "name=value" words separated by blanks, for a summary line.
std::string vary_values_text(const car_variation& variation);
// A parameter's value as those texts show it, as a double: 0.807 for the
// f32 0.807f (widened, 0.8069999814033508), as Python's infos show it.
double vary_value_decimal(const car_variation& variation, vary_parameter parameter);

#endif
