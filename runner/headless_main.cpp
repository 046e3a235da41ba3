// redeze-headless: the simulator without a window, on a virtual clock.
// See headless_usage() for the options and exit codes.

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/stop_request.h"
#include "runner/headless_options.h"
#include "runner/headless_summary.h"
#include "session/Csession.h"
#include "session/track_lookup.h"

namespace
{
const char* const program_name = "redeze-headless";

void report_error(const std::string& message)
{
    std::cout << std::flush;
    std::cerr << program_name << ": " << message << std::endl;
}

session_options session_options_of(const headless_options& options, const std::string& archive)
{
    session_options session;
    session.archive = archive;
    session.frame_ms = options.frame_ms;
    session.seed = options.seed;
    session.telemetry = options.telemetry;
    session.trace = options.trace;
    if (!options.autopilot.empty())
    {
        session.driver = session_driver::plugin;
        session.plugin = options.autopilot;
        session.plugin_parameters = options.autopilot_parameters;
    }
    return session;
}
}  // namespace

int main(int argc, char** argv)
{
    // Arguments.
    headless_options options;
    std::string error;
    switch (parse_headless_arguments(argc, argv, options, error))
    {
    case headless_parse::help:
        std::cout << headless_usage(program_name);
        return headless_exit_done;
    case headless_parse::list_tracks:
        for (const std::string& name : track_names(tracks_folder_for(argc > 0 ? argv[0] : "")))
            std::cout << name << "\n";
        return headless_exit_done;
    case headless_parse::error:
        report_error(error + "\nTry '" + program_name + " --help'.");
        return headless_exit_bad_arguments;
    case headless_parse::run:
        break;
    }

    // Ctrl+C and SIGTERM end the run between frames, with its summary.
    install_stop_handlers();

    const std::string archive = headless_archive_path(options, argc > 0 ? argv[0] : "", error);
    if (archive.empty())
    {
        report_error(error);
        return headless_exit_bad_arguments;
    }

    // Start-up: the windowed program's, on the null driver.
    Csession session(session_options_of(options, archive));
    if (!session.start())
    {
        report_error(session.error());
        return headless_exit_startup_failed;
    }

    // Frame loop: frame k at time k * frame_ms, no waiting.
    const irr::u32 limit_ms = headless_time_limit_ms(options);
    bool laps_done = false;
    bool failed = false;
    const auto wall_start = std::chrono::steady_clock::now();
    int stopped_by = 0;
    for (;;)
    {
        if ((stopped_by = stop_requested()) != 0)
            break;
        if (options.laps > 0 && session.state().laps >= options.laps)
        {
            laps_done = true;
            break;
        }
        if (limit_ms - session.state().time_ms < options.frame_ms)
            break;
        if (!session.step())
        {
            failed = true;
            break;
        }
    }
    const auto wall_end = std::chrono::steady_clock::now();

    // Summary.
    headless_summary summary;
    summary.frames = session.state().frames;
    summary.frame_ms = options.frame_ms;
    summary.seed = options.seed;
    for (const session_lap& lap : session.laps())
        summary.lap_times.push_back(lap.time_s);
    summary.simulated_seconds = session.state().time_ms / 1000.0;
    summary.wall_seconds = std::chrono::duration<double>(wall_end - wall_start).count();
    std::cout << format_headless_summary(summary) << std::flush;

    const bool written = session.finish();
    if (failed || !written)
    {
        report_error(session.error());
        return headless_exit_startup_failed;
    }
    if (stopped_by)
    {
        report_error("stopped by signal " + std::to_string(stopped_by) + " after " +
                     std::to_string(summary.frames) + " frames");
        return stop_exit_code(stopped_by);
    }
    if (options.laps > 0 && !laps_done)
    {
        char allowed[32];
        std::snprintf(allowed, sizeof allowed, "%.3f", limit_ms / 1000.0);
        report_error(std::to_string(session.state().laps) + " of " + std::to_string(options.laps) +
                     " laps completed in the " + allowed + " s of simulated time allowed");
        return headless_exit_laps_not_done;
    }
    return headless_exit_done;
}
