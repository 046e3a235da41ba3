#ifndef REDEZE_APP_TELEMETRY_LINE_H
#define REDEZE_APP_TELEMETRY_LINE_H

#include <cstddef>

#include <irrlicht.h>

#include "text/decimal_text.h"

// One frame of the telemetry file, in the units a spreadsheet wants.
struct telemetry_values
{
    irr::u32 laps;          // completed laps
    irr::u32 time_ms;       // device time of the frame
    irr::f32 speed;         // mm/s
    irr::f32 acceleration;  // mm/s², longitudinal
    irr::f32 yaw_rate;      // rad/s
    irr::f32 throttle_command;
    irr::f32 steering_command;
    irr::f32 left;  // lidar distances, mm, 0 = no echo
    irr::f32 right;
    irr::f32 front;
    irr::f32 top;
};

// Eleven fields each followed by ';', then CR LF: laps; ms; m/s; m/s²;
// lateral m/s²; throttle; steering; four distances in cm. Fixed-point
// fields have six decimals and always a '.' as decimal point.
irr::core::stringc format_telemetry_line(const telemetry_values& values);

// The same line written into out, which has room for
// max_telemetry_line_chars; returns its length. No allocation: a session
// writes one per frame.
constexpr std::size_t max_telemetry_line_chars = 9 * (max_fixed_chars + 1) + 2 * (max_unsigned_chars + 1) + 2;
std::size_t write_telemetry_line(char* out, const telemetry_values& values);

#endif
