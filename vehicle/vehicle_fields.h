#ifndef REDEZE_VEHICLE_VEHICLE_FIELDS_H
#define REDEZE_VEHICLE_VEHICLE_FIELDS_H

#include <string>
#include <vector>

// Every key of a vehicle file (vehicle_description.h), with its range, its
// default and what it means: the one table that the reader takes each
// number's range and default from and that the manual's format table is
// made of (vehicle_format_table), so that the two cannot differ.
//
// Keys are named by their path: "body.length_mm", "dynamics.front_tyre.c";
// "sensors[].name" for a key of every sensor, "rangefinder.range_mm" for a
// key of the sensors of that type.
struct vehicle_field
{
    const char* key;
    const char* kind;  // "number", "string", "boolean", "object", "list"
    const char* unit;  // "mm", "s", "deg", ...; "" for none
    double low = 0;    // a number's range, both ends allowed unless low_open
    double high = 0;   //
    bool low_open = false;
    const char* models;  // the dynamics models that take the key: "all", "built-in", ...
    bool required;       // within the models that take it
    double fallback;     // an optional number's default (NaN: the meaning says it)
    const char* meaning;
};

// The table, in the order of the manual.
const std::vector<vehicle_field>& vehicle_fields();

// The row of a key; a key that is not in the table is a programming error.
const vehicle_field& vehicle_field_of(const std::string& key);

// The table as Markdown: one row per key with its type, unit, range,
// models, default and meaning.
std::string vehicle_format_table();

// The limits that are not a single key's.
namespace vehicle_limits
{
// The whole file, bytes.
constexpr std::size_t max_file_bytes = 256u << 10;
constexpr std::size_t max_sensors = 32;
constexpr std::size_t max_name_chars = 64;
constexpr std::size_t max_sensor_name_chars = 32;
constexpr std::size_t max_description_chars = 200;
// No footprint is wider than the widest corridor a track description allows
// (design/track_description.h's max_width_mm; tested to agree).
constexpr double widest_track_mm = 10000;
}  // namespace vehicle_limits

#endif
