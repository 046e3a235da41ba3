#include "runner/headless_race.h"

#include <chrono>
#include <iostream>
#include <optional>

#include "judge/race_rule.h"
#include "process/stop_request.h"
#include "race/Crace.h"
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
    // Start-up: every car, before any frame.
    Crace race(race_options_for(options.race, options, archive, options.frame_ms, options.laps));
    if (!race.start())
    {
        report(program, race.error());
        return headless_exit_startup_failed;
    }

    // Frame loop: race frame k at time k * frame_ms, until the race's rule
    // ends it.
    const run_limits limits = headless_run_limits(options);
    const auto wall_start = std::chrono::steady_clock::now();
    bool failed = false;
    std::optional<race_end> ended;
    while (!(ended = race.ends(limits, failed, stop_requested())))
        failed = !race.step();
    race_end end = *ended;
    const auto wall_end = std::chrono::steady_clock::now();

    // Summary.
    race_summary summary = summary_of_race(race);
    summary.seed = options.seed;
    summary.wall_seconds = std::chrono::duration<double>(wall_end - wall_start).count();
    std::cout << format_race_summary(summary) << std::flush;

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
