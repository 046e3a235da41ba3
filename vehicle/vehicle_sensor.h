#ifndef REDEZE_VEHICLE_VEHICLE_SENSOR_H
#define REDEZE_VEHICLE_VEHICLE_SENSOR_H

#include <string>
#include <variant>
#include <vector>

#include "sensor/sensor_description.h"
#include "text/json_reader.h"

// The sensors of a vehicle file (vehicle_description.h), as plain values:
// the rangefinders, this folder's, and the sensors of sensor/ (scans, IMUs,
// wheel odometry, cameras; sensor/sensor_description.h), which their own
// reader reads. Body frame, as the file gives it: from the centre of the
// body's box, forward_mm ahead, right_mm to the right and up_mm above it;
// angles in degrees.
struct rangefinder_mount
{
    double forward_mm = 0;
    double right_mm = 0;
    double up_mm = 0;
    double yaw_deg = 0;    // turned from straight ahead, > 0 to the right
    double pitch_deg = 0;  // tilted from level, > 0 up
};

// A single-beam range sensor, as the built-in car's four lidars are: one ray
// from the mount along its direction, the nearest hit on what it sees, with
// Gaussian noise on the range.
struct rangefinder_sensor
{
    rangefinder_mount mount;
    double range_mm = 0;     // the beam's length, > 0
    double noise_sd_mm = 0;  // standard deviation of the range's noise
    bool sees_walls = true;  // the track's border
    bool sees_arch = false;  // the lap gate's arch
    bool sees_cars = true;   // the bodies of the other cars of a race
};

// One sensor: its name and its type's description. A type is one struct,
// one alternative of vehicle_sensor_kind, and one reading function in the
// table of vehicle_sensor.cpp (sensor_readers), in the same order.
using vehicle_sensor_kind = std::variant<rangefinder_sensor, scan_description, imu_description,
                                         odometry_description, camera_description>;

struct vehicle_sensor
{
    std::string name;  // unique in the vehicle
    vehicle_sensor_kind kind;
};

// The type's name as the file writes it: "rangefinder", "scan", "imu",
// "odometry", "camera".
const char* vehicle_sensor_type(const vehicle_sensor_kind& kind);

// Reads the sensors list of a vehicle file: each entry's "type" picks its
// reading function. False with one line in error naming the sensor, its key
// and the fault (line and column first).
bool read_vehicle_sensors(const json_value& list, std::vector<vehicle_sensor>& out, std::string& error);

// The sensors as the file's "sensors" list, indented by indent spaces
// (what read_vehicle_sensors reads back into the same values).
std::string vehicle_sensors_text(const std::vector<vehicle_sensor>& sensors, int indent);

#endif
