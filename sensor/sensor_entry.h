#ifndef REDEZE_SENSOR_SENSOR_ENTRY_H
#define REDEZE_SENSOR_SENSOR_ENTRY_H

#include <string>
#include <variant>
#include <vector>

#include "sensor/sensor_description.h"
#include "text/json_reader.h"

// The sensors of this folder as entries of a vehicle file's "sensors" list:
//
//   {"type": "scan", "name": "front", "mount": {"forward_mm": 160, "right_mm": 0, "up_mm": 10},
//    "rate_hz": 40, "delay_ms": 5, "beams": 1080, "fov_deg": 270, "range_mm": 10000}
//
// Every key, its range and its default: sensor_fields.h. Read as strictly as
// the rest of the file (text/json_reader.h): unknown keys, missing keys,
// numbers out of range, fractions where a whole number is due are refused
// with one line that gives the place, names the sensor and its key and says
// the fault, e.g. "line 7, column 20: sensors[2] (front).beams 100000 is out
// of range (2 to 8192: ...)". A scan must not be pitched or rolled, a camera
// not rolled, and a camera's lens must not fold its picture over. Whether a
// rate suits the run's frame period is the run's question
// (sensor_timing.h's timing_fault).
using sensor_entry =
    std::variant<scan_description, imu_description, odometry_description, camera_description>;

// The entry's type as files write it: "scan", "imu", "odometry", "camera".
const char* sensor_entry_type(const sensor_entry& entry);
// The description's basics (name, mount, rate, delay).
const sensor_basics& basics_of(const sensor_entry& entry);

// One entry: an object with a "type" of this folder's. shown names the entry
// in messages ("sensors[2]"); it is followed by the sensor's name once that
// is read ("sensors[2] (front)"). False with one line in error.
bool read_sensor_entry(const json_value& entry, const std::string& shown, sensor_entry& out,
                       std::string& error);

// Each type's reader, for a reader that has dispatched on "type" itself
// (the vehicle file's): the whole entry, name, mount, rate and delay too.
bool read_scan(const json_value& entry, const std::string& shown, scan_description& out, std::string& error);
bool read_imu(const json_value& entry, const std::string& shown, imu_description& out, std::string& error);
bool read_odometry(const json_value& entry, const std::string& shown, odometry_description& out,
                   std::string& error);
bool read_camera(const json_value& entry, const std::string& shown, camera_description& out,
                 std::string& error);

// A list of entries (at most sensor_limits::max_sensors, names unique), each
// shown as "sensors[i]".
bool read_sensor_entries(const json_value& list, std::vector<sensor_entry>& out, std::string& error);

// The entry as the file's object, its keys one per line after pad (what
// read_sensor_entry reads back into the same values).
std::string sensor_entry_text(const sensor_entry& entry, const std::string& pad);

#endif
