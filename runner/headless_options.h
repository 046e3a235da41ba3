#ifndef REDEZE_RUNNER_HEADLESS_OPTIONS_H
#define REDEZE_RUNNER_HEADLESS_OPTIONS_H

#include <string>

#include <irrTypes.h>

#include "judge/run_rule.h"
#include "options/Coption_reader.h"
#include "options/car_entry.h"
#include "options/option_values.h"

// What the headless runner (redeze-headless) was asked to do; an empty
// archive means the default lookup (see headless_archive_path).
struct headless_options : driving_options
{
    // Laps to complete; 0 when only a simulated time was asked for.
    irr::u32 laps = 0;
    // Simulated time, s: the run's length without --laps, the time allowed
    // for the laps with it; 0 when not given.
    double seconds = 0;
    // Device time between two frames, ms.
    irr::u32 frame_ms = 16;
    // The results file (JSON); empty for none.
    std::string results;
    // End the run at the first wall contact (exit 3) instead of going on.
    bool stop_on_contact = false;
    // Longest a lap (or the wait for the first passage) may take, simulated s.
    double lap_timeout = 60;
    // A race's cars (--car, --car-contact); no cars: one car, as ever.
    race_command_line race;
    // --list-grid: print the grid's start poses instead of running.
    bool list_grid = false;
};

// What the command line asks the runner for (options/Coption_reader.h).
using headless_parse = command_line;

// Exit codes of the runner.
const int headless_exit_done = 0;
const int headless_exit_startup_failed = 1;
const int headless_exit_laps_not_done = 2;  // also a lap that took longer than --lap-timeout
const int headless_exit_contact = 3;        // also a car-car contact with --car-contact stop
const int headless_exit_bad_arguments = 64;

// Laps asked for without a time: this many minutes of simulated time per lap.
const irr::u32 headless_minutes_per_lap_allowed = 10;
// Laps when neither --laps nor --seconds is given.
const irr::u32 headless_default_laps = 5;

// Reads argv[1..argc-1]. "--name value" and "--name=value" are both
// accepted. On error, error holds one line saying what is wrong.
headless_parse parse_headless_arguments(int argc, const char* const* argv, headless_options& options,
                                        std::string& error);

// The --help text.
std::string headless_usage(const std::string& program);

// Device time of the last frame the run may make, ms: the simulated time
// asked for, or 10 minutes per lap when only laps were asked for. A frame
// whose time would pass this is not made.
irr::u32 headless_time_limit_ms(const headless_options& options);

// What ends the run (judge/run_rule.h): --laps, the time limit above,
// --lap-timeout, --on-contact.
run_limits headless_run_limits(const headless_options& options);

// The archive to mount: --archive when given; else the named --track's in
// the tracks folder beside the program (options/track_lookup.h); else
// sim.pk3 in the program's folder (taken from argv[0]) when it exists there;
// else "sim.pk3" in the working folder. Empty with error set for a track
// that does not exist.
std::string headless_archive_path(const headless_options& options, const std::string& argv0,
                                  std::string& error);

#endif
