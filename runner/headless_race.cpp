#include "runner/headless_race.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "judge/race_rule.h"
#include "plugin/plugin_exit.h"
#include "process/stop_request.h"
#include "race/Crace.h"
#include "runner/headless_remote.h"
#include "runner/headless_summary.h"
#include "runner/race_summary.h"
#include "session/Csession.h"

namespace
{
void report(const char* program, const std::string& message)
{
    std::cout << std::flush;
    std::cerr << program << ": " << printable(message) << std::endl;
}

std::string car_at(const frame_record& frame)
{
    return "(" + three_decimals(frame.x) + ", " + three_decimals(frame.z) + ") mm";
}
}  // namespace

int list_headless_grid(const headless_options& options, const std::string& archive, const char* program)
{
    // The track as a car on it sees it, with no file written.
    const unsigned cars =
        options.race.cars.empty() ? max_race_cars : static_cast<unsigned>(options.race.cars.size());
    const Crace::grid_trial grid =
        Crace::try_grid(session_options_for(options, archive, options.frame_ms), cars);
    if (!grid.started)
    {
        report(program, grid.error);
        return headless_exit_startup_failed;
    }
    std::cout << "car x_mm z_mm heading_deg\n";
    for (unsigned n = 1; n <= cars; ++n)
    {
        const track_layout::car_pose& pose = grid.poses[n - 1];
        std::cout << n << " " << formatted_number("%.1f", pose.x) << " " << formatted_number("%.1f", pose.z)
                  << " " << formatted_number("%.2f", pose.heading_degrees) << "\n";
    }
    if (!grid.fits)
    {
        report(program, grid.error);
        return headless_exit_startup_failed;
    }
    return headless_exit_done;
}

namespace
{
// A race as it ended (end; reason: the line of an error of the race as a
// whole or of a client's fault): its summary (when its frames began), every
// car's files written out, its results file; the end's lines on standard
// error (each parked car's, then the race's). Returns the exit code.
int write_out(const headless_options& options, Crace& race, Cremote_server* server,
              const std::vector<unsigned>& remote_cars, bool ran, race_end end, const std::string& reason,
              double wall_seconds, const run_limits& limits, const char* program)
{
    race_summary summary = summary_of_race(race);
    summary.seed = options.seed;
    summary.wall_seconds = wall_seconds;
    for (std::size_t i = 0; server && i < remote_cars.size(); ++i)
        summary.cars[remote_cars[i] - 1].remote_json = server->results_json(i);
    if (ran)
    {
        std::cout << format_race_summary(summary);
        for (std::size_t i = 0; server && i < remote_cars.size(); ++i)
            std::cout << printable(server->summary_line(i)) << "\n";
        std::cout << std::flush;
    }

    // Outputs: a file that could not be written is a failed race.
    const bool written = race.finish();
    std::string why = reason;
    if (end.end != run_end::error && !written)
    {
        end = race_end{run_end::error, race_end::whole};
        why = race.error();
    }
    summary.end = end.end;
    summary.end_car = end.car == race_end::whole ? 0 : static_cast<unsigned>(end.car + 1);
    if (end.end == run_end::error || end.end == run_end::client)
        summary.end_reason = why;
    std::string results_error;
    const bool results_written =
        options.results.empty() ||
        write_results_file(options.results, format_race_results_json(summary), results_error);

    const std::string at = three_decimals(summary.simulated_seconds) + " s";
    // Each parked car's line: its driver's run ended in error, the race
    // went on without it.
    std::vector<std::string> parked;
    for (std::size_t i = 0; race.begun() && i < race.cars(); ++i)
        if (!race.parked_reason(i).empty())
            parked.push_back(race.parked_reason(i) + "; parked at " +
                             three_decimals(race.parked_at_ms(i) / 1000.0) + " s, the race went on");
    switch (end.end)
    {
    case run_end::error:
        // A failure of the race, or every car parked.
        for (const std::string& line : parked)
            report(program, line);
        if (parked.empty() || !why.empty())
            report(program, why);
        if (!results_written)
            report(program, results_error);
        return headless_exit_startup_failed;
    case run_end::client:
        report(program, why + "; the race ended at " + at);
        return headless_exit_startup_failed;
    case run_end::signal:
        report(program, "stopped by signal " + std::to_string(stop_requested()) + " after " +
                            std::to_string(summary.frames) + " frames");
        return stop_exit_code(stop_requested());
    default:
        break;
    }
    if (!results_written)
    {
        report(program, results_error);
        return headless_exit_startup_failed;
    }
    if (!parked.empty())
    {
        for (const std::string& line : parked)
            report(program, line);
        return headless_exit_startup_failed;
    }
    switch (end.end)
    {
    case run_end::car_contact:
    {
        const Crace_judge::episode& e = race.contacts().back();
        report(program, "car contact at " + three_decimals(e.time_ms / 1000.0) + " s between car " +
                            std::to_string(e.first.a + 1) + " and car " + std::to_string(e.first.b + 1) +
                            " (car " + std::to_string(e.first.behind + 1) + " behind) at (" +
                            three_decimals(e.first.x_mm) + ", " + three_decimals(e.first.z_mm) +
                            ") mm; stopped (--car-contact stop)");
        return headless_exit_contact;
    }
    case run_end::contact:
        report(program, "wall contact at " + at + " with car " + std::to_string(end.car + 1) + " at " +
                            car_at(race.state(end.car)) + "; stopped (--on-contact stop)");
        return headless_exit_contact;
    case run_end::lap_timeout:
    {
        const frame_record& s = race.state(end.car);
        report(program, "car " + std::to_string(end.car + 1) + "'s lap " + std::to_string(s.laps + 1) +
                            (s.timing ? "" : " (the wait for the first passage)") + " took longer than the " +
                            three_decimals(options.lap_timeout) + " s allowed (--lap-timeout), at " + at);
        return headless_exit_laps_not_done;
    }
    case run_end::time:
    {
        const std::size_t leader = race.standings().order().front();
        report(program, "the race was not finished in the " +
                            three_decimals(std::min<double>(limits.time_limit_ms, max_run_ms) / 1000.0) +
                            " s of simulated time allowed: car " + std::to_string(leader + 1) + " led with " +
                            std::to_string(race.result(leader).laps.size()) + " of " +
                            std::to_string(options.laps) + " laps");
        return headless_exit_laps_not_done;
    }
    default:
        return headless_exit_done;
    }
}
}  // namespace

int run_headless_race(const headless_options& options, const std::string& archive, const char* program)
{
    // The remote cars' clients join before any car's file is opened.
    const std::vector<unsigned> remote_cars = remote_cars_of(options);
    std::unique_ptr<Cremote_server> server;
    if (!remote_cars.empty())
    {
        int exit_code = 0;
        server =
            serve_remote_cars(options, archive, remote_cars, static_cast<unsigned>(options.race.cars.size()),
                              false, program, exit_code);
        if (!server)
            return exit_code;
    }

    // Start-up: every car, before any frame. A plug-in that calls exit()
    // from here on ends the race as failed, every car's files written out
    // and its results said (plugin/plugin_exit.h).
    race_options cars = race_options_for(options.race, options, archive, options.frame_ms, options.laps);
    for (unsigned car : remote_cars)
        cars.cars[car - 1].trace_command_age = options.serve.trace_command_age;
    Crace race(cars);
    const run_limits limits = headless_run_limits(options);
    auto wall_start = std::chrono::steady_clock::now();
    bool running = false;
    on_plugin_exit(
        [&](const std::string& what)
        {
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
            std::size_t car = race.cars();
            for (std::size_t i = 0; i < race.cars() && car == race.cars(); ++i)
                if (race.car(i).options().driver == session_driver::plugin &&
                    what.find("'" + race.car(i).options().plugin + "'") != std::string::npos)
                    car = i;
            const std::string who = car < race.cars() ? "car " + std::to_string(car + 1) + ": " : "";
            const std::string where =
                running ? " at frame " + std::to_string(race.state(0).frames + 1) : std::string();
            if (server)
                server->close_all();
            write_out(options, race, nullptr, {}, running,
                      race_end{run_end::error, car < race.cars() ? car : race_end::whole},
                      who + what + where + "; the race ends as failed (exit " +
                          std::to_string(plugin_exit_code) + ")",
                      running ? wall : 0, limits, program);
        });
    if (!race.start())
    {
        if (server)
            server->close_all();
        // Every car's plug-in is made before any file is opened: a race
        // that failed after that is a race that ended in error.
        if (race.cars() == 0 || !race.files_opened())
        {
            report(program, race.error());
            return headless_exit_startup_failed;
        }
        return write_out(options, race, nullptr, {}, false, race_end{run_end::error, race.failed_car()},
                         race.error(), 0, limits, program);
    }

    // Frame loop: race frame k at time k * frame_ms, until the race's rule
    // ends it. The remote cars' commands come from their clients, all
    // asked at once.
    running = true;
    wall_start = std::chrono::steady_clock::now();
    bool failed = false;
    std::optional<race_end> ended;
    std::string client_fault;
    std::vector<Crace::commands> commands(race.cars());
    std::vector<Cremote_server::command_pair> remote_commands;
    std::vector<const frame_record*> remote_states;
    for (unsigned car : remote_cars)
        remote_states.push_back(&race.state(car - 1));
    if (server)
    {
        std::vector<irr::u32> seeds;
        for (unsigned car : remote_cars)
            seeds.push_back(race.car(car - 1).options().seed);
        server->restart(0, seeds);
    }
    while (!(ended = race.ends(limits, failed, stop_requested())))
    {
        if (server)
        {
            for (std::size_t i = 0; i < remote_cars.size(); ++i)
                server->set_car_contact(i, race.in_car_contact(remote_cars[i] - 1));
            const Cremote_server::outcome got =
                server->exchange(remote_states, race.state(0).frames + 1, remote_commands);
            if (got == Cremote_server::outcome::fault)
            {
                client_fault = server->error();
                ended = race_end{run_end::client, remote_cars[server->fault_car()] - 1};
                break;
            }
            if (got == Cremote_server::outcome::stopped)
                continue;  // the race's rule sees the signal
            for (std::size_t i = 0; i < remote_cars.size(); ++i)
                commands[remote_cars[i] - 1] =
                    Crace::commands{remote_commands[i].steering, remote_commands[i].throttle};
        }
        failed = !race.step(commands);
    }
    const race_end end = *ended;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    running = false;
    if (server)
    {
        std::vector<std::string> ends;
        for (std::size_t i = 0; i < remote_cars.size(); ++i)
        {
            const std::size_t car = remote_cars[i] - 1;
            const Crace::car_result result = race.result(car);
            unsigned valid = 0;
            for (const Crace_judge::lap& lap : result.laps)
                valid += lap.valid ? 1 : 0;
            const std::string reason = end.end == run_end::client  ? client_fault
                                       : end.end == run_end::error ? race.error()
                                                                   : run_end_name(end.end);
            ends.push_back(remote_end_json(end.end, reason, remote_cars[i], race.state(car), valid, false));
        }
        server->end(remote_states, race.state(0).frames + 1, ends);
    }
    return write_out(options, race, server.get(), remote_cars, true, end,
                     end.end == run_end::client ? client_fault : race.error(), wall, limits, program);
}
