#ifndef REDEZE_RACE_RACE_OPTIONS_H
#define REDEZE_RACE_RACE_OPTIONS_H

#include <string>
#include <vector>

#include <irrTypes.h>

#include "session/session_options.h"

// What car-car contact does in a race.
enum class car_contact_mode
{
    solid,  // a car that would touch another is held where the previous frame left it, stopped
    ghost,  // the cars neither see nor touch each other (a time trial with others on track)
    stop,   // the race ends at the first car-car contact
};
// "solid", "ghost", "stop".
const char* car_contact_mode_name(car_contact_mode mode);
// The mode of its name; false (mode untouched) for any other text.
bool read_car_contact_mode(const std::string& text, car_contact_mode& mode);

// Most cars in one race.
constexpr unsigned max_race_cars = 8;

// How a race (race/Crace.h) runs: its cars, car 1 first, each a session
// of its own (its autopilot, seed, files; session_options), on the same
// archive at the same frame period, in window mode only the first.
struct race_options
{
    std::vector<session_options> cars;
    car_contact_mode contact = car_contact_mode::solid;
    // The race's laps: the flag falls when a car has completed them
    // (judge/Crace_standings.h); 0 for a race of a time.
    irr::u32 laps = 0;
    // True: the cars start on the race's grid (race/race_grid.h), each
    // car's start is replaced by its grid pose. False: they start where
    // their options say (tests and tools that place cars themselves).
    bool grid = true;
};

// The lidar noise seed of car n (1 to max_race_cars) of a race run with
// seed: car 1 keeps the seed, so a one-car race is the run of that seed;
// car n gets seed + (n - 1) * 2654435769 mod 2^32 (2654435769 = 0x9E3779B9,
// the golden ratio's share of 2^32: odd, so the cars of one race never share
// a seed, and their seeds lie far apart).
irr::u32 race_car_seed(irr::u32 seed, unsigned car);

// The file of car n (1 to max_race_cars) for a race whose first car writes
// path: car 1 path itself, car n the same name with ".carN" before its
// extension (the last '.' of the file name, not at its start), or at its end
// without one: "telemetry_file.csv" -> "telemetry_file.car2.csv",
// "out/trace" -> "out/trace.car2". Empty stays empty (no file).
std::string race_car_file(const std::string& path, unsigned car);

#endif
