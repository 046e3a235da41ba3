#ifndef REDEZE_OPTIONS_CAR_ENTRY_H
#define REDEZE_OPTIONS_CAR_ENTRY_H

#include <string>
#include <vector>

#include <irrTypes.h>

#include "options/option_values.h"
#include "race/race_options.h"

class Coption_reader;

// A race's cars as both programs' command lines give them:
// "--car [LIB][:name=value,...]" once per car, and "--car-contact MODE".

// One --car: the plug-in library (empty for the built-in autopilot) and the
// text for its parameters factory (empty for its plain factory).
struct car_entry
{
    std::string library;
    std::string parameters;
};

// Reads a --car value: LIB, then optionally ':' and the parameters, which
// are name=value pairs separated by ',' (a name of letters, digits and '_',
// a value without ','). The first ':' ends LIB, except the one of a Windows
// drive ("C:\..." or "C:/..."). False with one line in error for
// parameters without a library (the built-in autopilot takes none) or a
// pair that is not name=value.
bool read_car_entry(const std::string& text, car_entry& car, std::string& error);

// The race options of a command line.
struct race_command_line
{
    std::vector<car_entry> cars;  // in the order given: car 1 first
    car_contact_mode contact = car_contact_mode::solid;
    bool contact_given = false;
};

// Adds --car (each one adds a car) and --car-contact to a program's table,
// read into race (which must outlive reader).
void add_race_options(Coption_reader& reader, race_command_line& race);

// The rules across them, once all are read: at most max_race_cars cars;
// --car-contact only with --car; not both --car and --autopilot (or
// --autopilot-parameters). False with one line in error.
bool check_race_options(const race_command_line& race, const driving_options& driving, std::string& error);

// The race these options ask for, on archive (the path the program
// resolved) at frame_ms, over laps (0 for a race of a time): car n drives
// with its --car's autopilot, seeded race_car_seed(seed, n), writing
// race_car_file(telemetry, n), race_car_file(trace, n) and
// race_car_file(record, n).
race_options race_options_for(const race_command_line& race, const driving_options& driving,
                              const std::string& archive, irr::u32 frame_ms, irr::u32 laps);

// "basic", or the library's path, with ":" and its parameters when it has
// them: what a summary calls the car's autopilot.
std::string car_entry_name(const car_entry& car);

#endif
