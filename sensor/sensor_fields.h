#ifndef REDEZE_SENSOR_SENSOR_FIELDS_H
#define REDEZE_SENSOR_SENSOR_FIELDS_H

#include <cstddef>
#include <string>
#include <vector>

// Every key of the sensors this folder adds to a vehicle file's "sensors"
// list (sensor_entry.h), with its range, its default and what it means: the
// one table the readers take each number's range and default from and the
// manual's format table is made of (sensor_format_table), so that the two
// cannot differ. Rows in the shape of the vehicle files' own table.
//
// Keys are named by their path: "sensors[].mount.yaw_deg" for a key of
// every sensor, "scan.beams" for a key of the sensors of that type.
struct sensor_field
{
    const char* key;
    const char* kind;  // "number", "whole number", "string", "object", "list of 3 numbers"
    const char* unit;  // "mm", "deg", "Hz", ...; "" for none
    double low;        // a number's range, both ends allowed unless low_open
    double high;
    bool low_open;
    const char* types;  // the sensor types that take the key: "all" or one type
    bool required;
    double fallback;  // an optional number's default (NaN: the meaning says it)
    const char* meaning;
};

// The table, in the order of the manual.
const std::vector<sensor_field>& sensor_fields();

// The row of a key; a key that is not in the table is a programming error.
const sensor_field& sensor_field_of(const std::string& key);

// The table as Markdown: one row per key with its type, unit, range, sensor
// types, default and meaning.
std::string sensor_format_table();

// The limits that are not a single key's, and the reasons of the caps.
namespace sensor_limits
{
// A scan's beams: 8192 over a full turn is 0.044 degrees apart, finer than
// any 2D lidar sold (about 0.1); it bounds a reading to 32 KB and a scan's
// cost, which grows with the beams.
constexpr double max_beams = 8192;
// A camera's side, and its pixels: a picture of 2^22 pixels (2560 x 1600)
// is 12 MB, every reading in flight another; beyond that one camera would
// outweigh the whole simulator.
constexpr double max_camera_side = 4096;
constexpr double max_camera_pixels = 4194304;
// One frame every millisecond is the fastest a run can step.
constexpr double max_rate_hz = 1000;
constexpr double max_delay_ms = 1000;
constexpr std::size_t max_sensors = 32;
constexpr std::size_t max_name_chars = 32;
}  // namespace sensor_limits

#endif
