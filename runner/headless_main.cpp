// redeze-headless: the simulator without a window, on a virtual clock.
// See headless_usage() for the options and exit codes.

#include <chrono>
#include <iostream>
#include <optional>
#include <string>

#include "files/run_files.h"
#include "judge/run_rule.h"
#include "options/option_files.h"
#include "options/track_lookup.h"
#include "process/stop_request.h"
#include "runner/headless_options.h"
#include "runner/headless_race.h"
#include "runner/headless_summary.h"
#include "session/Csession.h"

namespace
{
const char* const program_name = "redeze-headless";

void report_error(const std::string& message)
{
    std::cout << std::flush;
    std::cerr << program_name << ": " << message << std::endl;
}
}  // namespace

int main(int argc, char** argv)
{
    // Ctrl+C, SIGTERM and SIGHUP end the run between frames, with its
    // summary; a standard output nobody reads is no reason to stop.
    install_run_signals();

    // Arguments.
    headless_options options;
    std::string error;
    switch (parse_headless_arguments(argc, argv, options, error))
    {
    case headless_parse::help:
        std::cout << headless_usage(program_name);
        return headless_exit_done;
    case headless_parse::version:
        // REDEZE_VERSION: project()'s VERSION, given by CMake.
        std::cout << program_name << " " REDEZE_VERSION "\n";
        return headless_exit_done;
    case headless_parse::list_tracks:
        for (const std::string& name : track_names_in(track_folders_for(argc > 0 ? argv[0] : "")))
            std::cout << name << "\n";
        return headless_exit_done;
    case headless_parse::error:
        // The option reader's own faults point at --help already.
        report_error(error.find("--help") == std::string::npos ? error + "; try '" + program_name + " --help'"
                                                               : error);
        return headless_exit_bad_arguments;
    case headless_parse::run:
        break;
    }
    const std::string archive = headless_archive_path(options, argc > 0 ? argv[0] : "", error);
    if (archive.empty())
    {
        report_error(error);
        return headless_exit_bad_arguments;
    }

    // Every file of the run, every car's in a race, known and checked
    // before any is opened: no two of them one file, no output that is not
    // a file (files/run_files.h).
    std::vector<run_file> files = option_files(options, options.race, archive);
    files.push_back({"--results", options.results, file_use::output});
    if (!check_run_files(files, error))
    {
        report_error(error);
        return headless_exit_bad_arguments;
    }

    // A variation's file is read before anything runs (every car of a race
    // gets the variation, each drawn from its own seed).
    if (!read_vary_option(options, error))
    {
        report_error(error);
        return headless_exit_bad_arguments;
    }
    if (options.list_grid)
        return list_headless_grid(options, archive, program_name);

    if (!options.race.cars.empty())
        return run_headless_race(options, archive, program_name);

    // Start-up: the windowed program's, on the null driver.
    const session_options settings = session_options_for(options, archive, options.frame_ms);
    Csession session(settings);
    if (!session.start())
    {
        report_error(session.error());
        return headless_exit_startup_failed;
    }

    // Frame loop: frame k at time k * frame_ms, no waiting, until the laps
    // are done or something ends the run.
    const run_limits limits = headless_run_limits(options);
    const auto wall_start = std::chrono::steady_clock::now();
    bool step_failed = false;
    std::optional<run_end> ended;
    while (!(ended = run_rule(session.state(), limits, options.frame_ms, step_failed, stop_requested())))
        step_failed = !session.step();
    run_end end = *ended;
    const auto wall_end = std::chrono::steady_clock::now();

    // Summary.
    const frame_record& s = session.state();
    headless_summary summary;
    summary.frames = s.frames;
    summary.frame_ms = options.frame_ms;
    summary.seed = options.seed;
    summary.laps = session.laps();
    summary.wall_contacts = s.contacts;
    summary.judged_by_progress = session.has_centre_line();
    summary.simulated_seconds = s.time_ms / 1000.0;
    summary.wall_seconds = std::chrono::duration<double>(wall_end - wall_start).count();
    summary.archive = archive;
    summary.autopilot = options.autopilot.empty() ? "basic" : options.autopilot;
    summary.vary = settings.vary;
    summary.variation = session.variation();
    std::cout << format_headless_summary(summary) << std::flush;

    // Outputs: a file that could not be written is a failed run.
    const bool written = session.finish();
    if (end != run_end::error && !written)
        end = run_end::error;
    summary.end = end;
    std::string results_error;
    const bool results_written =
        options.results.empty() ||
        write_results_file(options.results, format_results_json(summary), results_error);

    switch (end)
    {
    case run_end::error:
        report_error(session.error());
        return headless_exit_startup_failed;
    case run_end::signal:
        report_error("stopped by signal " + std::to_string(stop_requested()) + " after " +
                     std::to_string(summary.frames) + " frames");
        return stop_exit_code(stop_requested());
    default:
        break;
    }
    if (!results_written)
    {
        report_error(results_error);
        return headless_exit_startup_failed;
    }
    switch (end)
    {
    case run_end::contact:
        report_error("wall contact at " + three_decimals(s.time_ms / 1000.0) + " s with the car at (" +
                     three_decimals(s.x) + ", " + three_decimals(s.z) + ") mm; stopped (--on-contact stop)");
        return headless_exit_contact;
    case run_end::lap_timeout:
        report_error("lap " + std::to_string(s.laps + 1) +
                     (s.timing ? "" : " (the wait for the first passage)") + " took longer than the " +
                     three_decimals(options.lap_timeout) + " s allowed (--lap-timeout), at " +
                     three_decimals(s.time_ms / 1000.0) + " s");
        return headless_exit_laps_not_done;
    case run_end::time:
        report_error(std::to_string(s.laps) + " of " + std::to_string(options.laps) +
                     " laps completed in the " + three_decimals(limits.time_limit_ms / 1000.0) +
                     " s of simulated time allowed");
        return headless_exit_laps_not_done;
    default:
        return headless_exit_done;
    }
}
