#include "runner/headless_race.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "judge/race_rule.h"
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

    // Start-up: every car, before any frame.
    race_options cars = race_options_for(options.race, options, archive, options.frame_ms, options.laps);
    for (unsigned car : remote_cars)
        cars.cars[car - 1].trace_command_age = options.serve.trace_command_age;
    Crace race(cars);
    if (!race.start())
    {
        report(program, race.error());
        if (server)
            server->close_all();
        return headless_exit_startup_failed;
    }

    // Frame loop: race frame k at time k * frame_ms, until the race's rule
    // ends it. The remote cars' commands come from their clients, all
    // asked at once.
    const run_limits limits = headless_run_limits(options);
    const auto wall_start = std::chrono::steady_clock::now();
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
    race_end end = *ended;
    const auto wall_end = std::chrono::steady_clock::now();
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

    // Summary.
    race_summary summary = summary_of_race(race);
    summary.seed = options.seed;
    for (std::size_t i = 0; i < remote_cars.size(); ++i)
        summary.cars[remote_cars[i] - 1].remote_json = server->results_json(i);
    summary.end_reason = client_fault;
    summary.wall_seconds = std::chrono::duration<double>(wall_end - wall_start).count();
    std::cout << format_race_summary(summary);
    for (std::size_t i = 0; i < remote_cars.size(); ++i)
        std::cout << printable(server->summary_line(i)) << "\n";
    std::cout << std::flush;

    // Outputs: a file that could not be written is a failed race.
    const bool written = race.finish();
    if (end.end != run_end::error && !written)
        end = race_end{run_end::error, race_end::whole};
    summary.end = end.end;
    summary.end_car = end.car == race_end::whole ? 0 : static_cast<unsigned>(end.car + 1);
    std::string results_error;
    const bool results_written =
        options.results.empty() ||
        write_results_file(options.results, format_race_results_json(summary), results_error);

    const std::string at = three_decimals(race.state(0).time_ms / 1000.0) + " s";
    switch (end.end)
    {
    case run_end::error:
        report(program, race.error());
        return headless_exit_startup_failed;
    case run_end::client:
        report(program, client_fault + "; the race ended at " + at);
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
        report(program, "the race was not finished in the " + three_decimals(limits.time_limit_ms / 1000.0) +
                            " s of simulated time allowed: car " + std::to_string(leader + 1) + " led with " +
                            std::to_string(race.result(leader).laps.size()) + " of " +
                            std::to_string(options.laps) + " laps");
        return headless_exit_laps_not_done;
    }
    default:
        return headless_exit_done;
    }
}
