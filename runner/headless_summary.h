#ifndef REDEZE_RUNNER_HEADLESS_SUMMARY_H
#define REDEZE_RUNNER_HEADLESS_SUMMARY_H

#include <optional>
#include <string>
#include <vector>

#include <irrTypes.h>

#include "judge/run_rule.h"
#include "session/Csession.h"

// The closing report of a headless run.
struct headless_summary
{
    irr::u32 frames = 0;
    irr::u32 frame_ms = 0;
    irr::u32 seed = 1;
    std::vector<session_lap> laps;  // as judged, oldest first
    irr::u32 wall_contacts = 0;     // contact episodes over the run
    // Laps are judged on progress along a centre line too, not on contacts alone.
    bool judged_by_progress = false;
    double simulated_seconds = 0;  // time of the last frame
    double wall_seconds = 0;       // real time spent in the frame loop
    run_end end = run_end::completed;
    std::string archive;    // the track archive driven
    std::string autopilot;  // the plug-in library, or "basic"
    // The variation asked for and the one drawn; none for the model car
    // without --vary or --vary-file.
    std::optional<vary_request> vary;
    std::optional<car_variation> variation;
    // A remote car's: the "remote" object of the results (the server's
    // wall-clock figures of the link); empty otherwise.
    std::string remote_json;
    // The one line that ended a run whose end is client or error; ""
    // otherwise.
    std::string end_reason;
};

struct lap_statistics
{
    std::size_t laps = 0;
    double best = 0;  // s; all three 0 without laps
    double mean = 0;
    double worst = 0;
};

// Over every lap, or over the valid ones only.
lap_statistics statistics_of_laps(const std::vector<session_lap>& laps, bool valid_only = false);

// Simulated time per unit of real time; 0 when no real time was measured.
double speed_up(double simulated_seconds, double wall_seconds);

// value in a printf format ("%.3f").
std::string formatted_number(const char* format, double value);
// A JSON string: quotes, backslashes and control characters escaped.
std::string json_string(const std::string& text);

// A variation as the results files record it: {"preset", "file" (a vary
// file's path only), then the drawn values (options/vary_file.h)}.
std::string vary_results_json(const vary_request& request, const car_variation& drawn);

// value with three decimals ("%.3f"): times in s with their milliseconds,
// positions in mm, as the runner's lines show them.
std::string three_decimals(double value);

// Lines of the form "name: value", the last one
// "speed-up: 250.3x real time"; laps and times in seconds with millisecond
// digits, "-" for the lap figures of a run without (valid) laps. With a
// variation, after the seed: "vary: <preset>[ (<file>)] name=value ...".
std::string format_headless_summary(const headless_summary& summary);

// The results file: one JSON object with the keys "laps" (a list of
// {"time_s", "valid", "contacts", "progress_m"}), "valid_laps",
// "best_valid_lap_s" and "mean_valid_lap_s" (null without valid laps),
// "wall_contacts", "frames", "frame_ms", "seed", "simulated_s", "wall_s",
// "speedup", "end" (run_end_name), "judged_by_progress", "archive" and
// "autopilot"; with a variation, "vary": {"preset", "file" (a vary file's
// path only), then the drawn values (options/vary_file.h)}; last, for a run
// that ended in error, "end_reason": its one line; then a line feed.
std::string format_results_json(const headless_summary& summary);

// Writes a results file (a run's or a race's JSON); false with one line in
// error when it cannot be written.
bool write_results_file(const std::string& path, const std::string& json, std::string& error);

#endif
