#ifndef REDEZE_SESSION_SESSION_OPTIONS_H
#define REDEZE_SESSION_SESSION_OPTIONS_H

#include <optional>
#include <string>

#include <irrTypes.h>

#include "sim/car_variation.h"
#include "world/track_layout.h"

// Who drives a session's car.
enum class session_driver
{
    basic,   // the built-in Cbasic_autopilot
    plugin,  // the autopilot of a plug-in library (plugin, plugin_parameters)
    caller,  // the commands the caller gives with each step
};

// A variation of the car and its sensors, drawn from each run's seed
// (sim/car_variation.h): a preset's ranges or a vary file's
// (options/vary_file.h).
struct vary_request
{
    std::string preset;  // the preset, or the vary file's base preset ("none" when it names none)
    std::string file;    // the vary file the ranges were read from; "" for a preset
    variation_ranges ranges;
};

// How a Csession runs. Paths are used as given (relative to the working
// folder); an empty sink path means no such file.
struct session_options
{
    // The track archive to mount (a sim.pk3 or tracks/NAME.pk3).
    std::string archive;
    // Simulated time between two frames, ms; frame k happens at k * frame_ms.
    irr::u32 frame_ms = 16;
    // Seeds the lidars' noise (sim/lidar_seed.h); 1 gives the historical noise.
    irr::u32 seed = 1;
    // The car's variation, drawn from the seed at start() and at every reset
    // (so a new seed is a new car); none: the model car. A draw whose values
    // are all the model's (the preset "none") is the model car, byte for byte.
    std::optional<vary_request> vary;
    session_driver driver = session_driver::basic;
    // Plug-in library and the text for its parameters factory (see
    // sim/autopilot_plugin.h); only with session_driver::plugin.
    std::string plugin;
    std::string plugin_parameters;
    // The plug-in in a process of its own (plugin/Cisolated_autopilot.h):
    // the host program (redeze-plugin-host; "" for the one beside this
    // process's program) and the longest a call to it may take, wall s.
    bool isolate = false;
    std::string plugin_host;
    double frame_timeout_s = 10;
    // The telemetry file (the windowed program's format) and the trace (one
    // CSV line per frame, record/trace_line.h); empty for none.
    std::string telemetry;
    std::string trace;
    // The trace gets a remote car's command age (record/trace_line.h:
    // trace_command_age_header), given before each step by
    // Csession::set_command_age.
    bool trace_command_age = false;
    // The replay file (record/replay_record.h: every frame's pose, readings,
    // commands and judgement, exactly); empty for none.
    std::string replay;
    // Keep every frame in memory as a replay file's record (80 bytes a
    // frame; Csession::kept_records): for a caller that draws the run or
    // saves it later.
    bool keep_frames = false;
    // Where the car starts (and where F2 and reset() put it back); a race
    // places its cars on its grid (race/race_grid.h).
    track_layout::car_pose start = track_layout::start_pose;
    // False: the application's console lines (start-up, laps) are swallowed.
    bool console = true;
    // True: the application opens its window (OpenGL) and a frame loop of
    // the caller's draws the car's state in it (Csession::draw_frame) apart
    // from the steps; the caller also hands the window's events to the
    // application (device->run()) between steps. The steps' record is the
    // same as without a window. The window also shows wall contacts and
    // invalid laps (Capp::show_judgement).
    bool window = false;
};

#endif
