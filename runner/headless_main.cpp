// redeze-headless: the simulator without a window, on a virtual clock.
// See headless_usage() for the options and exit codes.

#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "files/run_files.h"
#include "judge/run_rule.h"
#include "options/option_files.h"
#include "options/track_lookup.h"
#include "plugin/plugin_exit.h"
#include "process/stop_request.h"
#include "runner/headless_options.h"
#include "runner/headless_race.h"
#include "runner/headless_remote.h"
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

// A run as it ended (end; reason: the line of an error or a client's
// fault): its summary (when its frames began), its files written out, its
// results file, a remote car's client told; the end's line on standard
// error. Returns the exit code.
int write_out(const headless_options& options, const std::string& archive, Csession& session,
              Cremote_server* server, bool ran, run_end end, const std::string& reason, double wall_seconds,
              const run_limits& limits)
{
    const frame_record& s = session.state();
    headless_summary summary;
    summary.frames = s.frames;
    summary.frame_ms = options.frame_ms;
    summary.seed = options.seed;
    summary.laps = session.laps();
    summary.wall_contacts = s.contacts;
    summary.judged_by_progress = session.has_centre_line();
    summary.simulated_seconds = s.time_ms / 1000.0;
    summary.wall_seconds = wall_seconds;
    summary.archive = archive;
    summary.autopilot = options.autopilot.empty() ? "basic" : options.autopilot;
    summary.seed = session.options().seed;
    summary.vary = session.options().vary;
    summary.variation = session.variation();
    if (server)
        summary.remote_json = server->results_json(0);
    if (ran)
    {
        std::cout << format_headless_summary(summary);
        if (server)
            std::cout << printable(server->summary_line(0)) << "\n";
        std::cout << std::flush;
    }

    // Outputs: a file that could not be written is a failed run.
    const bool written = session.finish();
    std::string why = reason;
    if (end != run_end::error && !written)
    {
        end = run_end::error;
        why = session.error();
    }
    summary.end = end;
    if (end == run_end::error || end == run_end::client)
        summary.end_reason = why;
    std::string results_error;
    const bool results_written =
        options.results.empty() ||
        write_results_file(options.results, format_results_json(summary), results_error);

    switch (end)
    {
    case run_end::error:
        report_error(why);
        if (!results_written)
            report_error(results_error);
        return headless_exit_startup_failed;
    case run_end::client:
        report_error(why + "; the run ended at " + three_decimals(summary.simulated_seconds) + " s");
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
        if (s.time_ms + static_cast<double>(options.frame_ms) > max_run_ms &&
            !(limits.time_limit_ms > 0 && limits.time_limit_ms <= max_run_ms))
            report_error(std::to_string(s.laps) + " of " + std::to_string(options.laps) +
                         " laps completed when the run reached " + std::to_string(max_run_ms / 1000) +
                         " s, the longest a run lasts");
        else
            report_error(std::to_string(s.laps) + " of " + std::to_string(options.laps) +
                         " laps completed in the " + three_decimals(limits.time_limit_ms / 1000.0) +
                         " s of simulated time allowed");
        return headless_exit_laps_not_done;
    default:
        return headless_exit_done;
    }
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

    // A remote car's client joins before any file is opened.
    const bool remote = !remote_cars_of(options).empty();
    std::unique_ptr<Cremote_server> server;
    if (remote)
    {
        int exit_code = 0;
        server = serve_remote_cars(options, archive, {1}, 1, options.serve.realtime_factor == 0, program_name,
                                   exit_code);
        if (!server)
            return exit_code;
    }

    // Start-up: the windowed program's, on the null driver. A plug-in that
    // calls exit() from here on ends the run as failed, its files written
    // out and its results said (plugin/plugin_exit.h).
    session_options settings = session_options_for(options, archive, options.frame_ms);
    settings.trace_command_age = remote && options.serve.trace_command_age;
    Csession session(settings);
    const run_limits limits = headless_run_limits(options);
    auto wall_start = std::chrono::steady_clock::now();
    bool running = false;
    on_plugin_exit(
        [&](const std::string& what)
        {
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
            const std::string where =
                running ? " at frame " + std::to_string(session.state().frames + 1) : "";
            write_out(
                options, archive, session, nullptr, running, run_end::error,
                what + where + "; the run ends as failed (exit " + std::to_string(plugin_exit_code) + ")",
                running ? wall : 0, limits);
        });
    if (!session.start())
    {
        if (server)
            server->end({}, 0,
                        {remote_end_json(run_end::error, session.error(), 1, session.state(), 0, false)});
        // A plug-in that could not be made stopped the run before any file
        // was opened; a start that failed after that ended a run in error,
        // which its results say.
        if (!session.files_opened())
        {
            report_error(session.error());
            return headless_exit_startup_failed;
        }
        return write_out(options, archive, session, nullptr, false, run_end::error, session.error(), 0,
                         limits);
    }

    // Frame loop: frame k at time k * frame_ms, no waiting, until the laps
    // are done or something ends the run. A remote car's frame waits for
    // its client's commands (or, in real time, for the wall clock); its
    // client may start the episode again.
    running = true;
    wall_start = std::chrono::steady_clock::now();
    bool step_failed = false;
    std::optional<run_end> ended;
    std::string client_fault;
    std::uint32_t episode = 0;
    std::vector<Cremote_server::command_pair> commands;
    if (server)
        server->restart(episode, {settings.seed});
    for (;;)
    {
        while (!(ended = run_rule(session.state(), limits, options.frame_ms, step_failed, stop_requested())))
        {
            if (!server)
            {
                step_failed = !session.step();
                continue;
            }
            const Cremote_server::outcome got =
                server->exchange({&session.state()}, session.state().frames + 1, commands);
            if (got == Cremote_server::outcome::commands)
            {
                session.set_command_age(server->age_frames(0), server->age_ms(0));
                step_failed = !session.step(commands[0].steering, commands[0].throttle);
            }
            else if (got == Cremote_server::outcome::reset)
            {
                const remote::reset_message asked = server->reset_request();
                step_failed = asked.has_seed ? !session.reset(asked.seed) : !session.reset();
                server->restart(++episode, {session.options().seed});
                wall_start = std::chrono::steady_clock::now();
            }
            else if (got == Cremote_server::outcome::fault)
            {
                client_fault = server->error();
                break;
            }
            // Stopped: the run rule sees the signal.
        }
        if (!ended)
            ended = run_end::client;
        if (!server)
            break;
        // The client hears how the episode ended; it may start another.
        const frame_record& s = session.state();
        unsigned valid = 0;
        for (const session_lap& lap : session.laps())
            valid += lap.valid ? 1 : 0;
        const bool resets_left = *ended != run_end::signal && *ended != run_end::error &&
                                 *ended != run_end::client && options.serve.realtime_factor == 0;
        const std::string reason = *ended == run_end::client  ? client_fault
                                   : *ended == run_end::error ? session.error()
                                                              : run_end_name(*ended);
        if (server->end({&s}, s.frames + 1, {remote_end_json(*ended, reason, 1, s, valid, resets_left)}) !=
                Cremote_server::outcome::reset ||
            !resets_left)
            break;
        const remote::reset_message asked = server->reset_request();
        step_failed = asked.has_seed ? !session.reset(asked.seed) : !session.reset();
        server->restart(++episode, {session.options().seed});
        wall_start = std::chrono::steady_clock::now();
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    running = false;
    return write_out(options, archive, session, server.get(), true, *ended,
                     *ended == run_end::client ? client_fault : session.error(), wall, limits);
}
