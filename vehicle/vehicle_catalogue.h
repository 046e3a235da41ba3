#ifndef REDEZE_VEHICLE_VEHICLE_CATALOGUE_H
#define REDEZE_VEHICLE_VEHICLE_CATALOGUE_H

#include <cstddef>
#include <string>
#include <vector>

#include "vehicle/vehicle_description.h"

// The vehicles the build carries: one file NAME.json per vehicle in
// assets/vehicles/, built into the library as text (assets/
// embed_vehicles.cmake), so that model-car, every program's default, never
// depends on a file being found; the build also copies them beside the
// programs (build/vehicles/) for users to read and start their own from.
// The build and the tests read and check each of them.

// model-car: the simulator's own car, the built-in motion model.
extern const char* const default_vehicle_name;

struct builtin_vehicle_file
{
    const char* name;
    const char* text;
};
// model-car first, then the others by name.
extern const builtin_vehicle_file builtin_vehicle_files[];
extern const std::size_t builtin_vehicle_file_count;

std::vector<std::string> builtin_vehicle_names();

// The built-in vehicle of that name, read; false when there is none.
bool builtin_vehicle(const std::string& name, vehicle_description& out);

// One line on a vehicle, as lists show it:
// "model-car     built-in      230 x 90 mm, wheelbase 200 mm, 4 sensors: The simulator's own car ..."
std::string vehicle_list_line(const vehicle_description& vehicle);
// A line per built-in vehicle, in the catalogue's order: what
// `redeze-vehicle list` and the programs' --list-vehicles print.
std::vector<std::string> vehicle_list_lines();

// A vehicle a command line names: a built-in vehicle's name, or a vehicle
// file (a path that ends in .json or holds a '/'). unknown: neither (one
// line in faults names the built-in ones); refused: the file's faults, one
// line each.
enum class vehicle_lookup
{
    found,
    unknown,
    refused,
};
vehicle_lookup find_vehicle(const std::string& name_or_path, vehicle_description& out,
                            std::vector<std::string>& faults);

#endif
