#ifndef REDEZE_WINDOW_WINDOW_OPTIONS_H
#define REDEZE_WINDOW_WINDOW_OPTIONS_H

#include <string>
#include <vector>

#include <irrTypes.h>

#include "options/Coption_reader.h"
#include "options/car_entry.h"
#include "options/option_values.h"

// What the windowed program (redeze) was asked to do. Without arguments it
// is the interactive simulator: the frame loop integrates each frame's real
// duration, the built-in autopilot waits for F3, the archive and the
// telemetry file are in the working folder. An empty archive means the named
// track, else "sim.pk3" in the working folder; the trace (record/trace_line.h)
// is written only with --step-ms.
struct window_options : driving_options
{
    // Simulated time per step, ms; 0 for the variable step (no --step-ms):
    // each drawn frame then advances the simulation by its real duration.
    irr::u32 step_ms = 0;
    // Switch the autopilot on at start (as F3 does), at time 0 with --step-ms.
    bool autostart = false;

    // --replay (once per car of a race, car 1 first): the replay files or
    // traces to play back instead of driving; empty for a run of the simulation.
    std::vector<std::string> replays;
    // --video: write the replay as this MP4 file and end, instead of
    // playing it in the window; empty for none.
    std::string video;
    // --camera: the camera the replay starts with (the video's camera).
    bool onboard_camera = false;
    // --fps: the video's frames per second of simulated time.
    irr::u32 fps = 60;
    // A race's cars (--car, --car-contact): the window shows the race at the
    // fixed step (--step-ms, window_race_step_ms unless given).
    race_command_line race;
};

// The fixed step of a race shown without --step-ms, ms: the runner's frame.
const irr::u32 window_race_step_ms = 16;

// What the command line asks the windowed program for
// (options/Coption_reader.h).
using window_parse = command_line;

// Exit codes of the windowed program.
const int window_exit_closed = 0;
const int window_exit_failed = 1;
const int window_exit_bad_arguments = 64;

// Largest --step-ms, as the runner's --frame-ms.
const irr::u32 window_max_step_ms = 1000;
// Largest --fps.
const irr::u32 window_max_fps = 240;

// Reads argv[1..argc-1]. "--name value" and "--name=value" are both
// accepted. On error, error holds one line saying what is wrong.
window_parse parse_window_arguments(int argc, const char* const* argv, window_options& options,
                                    std::string& error);

// The --help text.
std::string window_usage(const std::string& program);

// The race the window shows (options.race.cars given): the cars on archive
// at the fixed step, car 1 in the window.
race_options window_race_options(const window_options& options, const std::string& archive);

// The archive to mount: --archive when given; else the named --track's in
// the tracks folder beside the program (argv0); else "sim.pk3" in the
// working folder, as without arguments. Empty with error set for a track
// that does not exist.
std::string window_archive_path(const window_options& options, const std::string& argv0, std::string& error);

#endif
