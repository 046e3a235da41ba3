#ifndef REDEZE_TESTS_SUPPORT_VEHICLE_CASES_H
#define REDEZE_TESTS_SUPPORT_VEHICLE_CASES_H

#include <string>
#include <vector>

// Vehicle files for the tests of the reader and of redeze-vehicle, and the
// seeds of the vehicle file fuzzer.

// The built-in vehicle's file of that name, as the build carries it.
std::string builtin_vehicle_text(const std::string& name);

// racer-1-10 with a sensor of every type: a rangefinder, a scan, an IMU,
// wheel odometry and a camera.
std::string vehicle_with_every_sensor();

// A file that must be refused, and parts of its first fault's line (the key
// and the fault; every line also starts with "line L, column C: ").
struct vehicle_case
{
    std::string name;
    std::string text;
    std::vector<std::string> fault;
};

// Every kind of fault, each a built-in file changed in one place: not JSON,
// JSON the reader refuses, the form (format, keys unknown, missing, of
// another model), numbers out of range or not numbers, sensors, and the
// checks across keys.
std::vector<vehicle_case> bad_vehicles();

// text with its one occurrence of from replaced by to (a test's fault when
// from is not there exactly once).
std::string edited(const std::string& text, const std::string& from, const std::string& to);

#endif
