#ifndef REDEZE_RUNNER_RACE_SUMMARY_H
#define REDEZE_RUNNER_RACE_SUMMARY_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <irrTypes.h>

#include "judge/run_rule.h"
#include "race/Crace.h"
#include "race/race_options.h"

// The closing report of a headless race: each car's line, then the race's.
struct race_car_summary
{
    unsigned car = 1;       // 1 to max_race_cars
    std::string autopilot;  // "basic", or the library with its parameters
    irr::u32 seed = 1;
    std::string telemetry;  // its files ("" for none)
    std::string trace;
    Crace::car_result result;  // as it stood at its finish, or at the end
    std::size_t position = 1;  // in the final order, 1 for the leader
    bool finished = false;
    double finish_s = 0;    // the time of its finish, s; 0 when not finished
    double progress_m = 0;  // along the centre line from car 1's start, where it stood
    double gap_s = 0;       // to the leader (judge/Crace_standings.h)
    irr::u32 overtakes = 0;
    // Its variation asked for and drawn (from its own seed); none without --vary.
    std::optional<vary_request> vary;
    std::optional<car_variation> variation;
    // A remote car's "remote" object (the server's wall-clock figures of
    // its link); "" for the others.
    std::string remote_json;
    // A parked car's (race/Crace.h): the line that ended its driver's run
    // and the time it was parked, s; "" for a car driven to the end.
    std::string parked_reason;
    double parked_s = 0;
};

struct race_summary
{
    std::vector<race_car_summary> cars;  // car 1 first
    std::vector<Crace_judge::episode> contacts;
    car_contact_mode contact = car_contact_mode::solid;
    irr::u32 laps = 0;  // the race's laps; 0 for a race of a time
    irr::u32 frames = 0;
    irr::u32 frame_ms = 0;
    irr::u32 seed = 1;
    bool judged_by_progress = false;
    double simulated_seconds = 0;
    double wall_seconds = 0;
    run_end end = run_end::completed;
    // The car the end was about (an error, a wall contact, a lap timeout),
    // 1 to max_race_cars; 0 for the race as a whole.
    unsigned end_car = 0;
    std::string archive;
    // The one line that ended a race whose end is client or error; "" otherwise.
    std::string end_reason;
};

// The race's summary from where it stands now (its standings, each car's
// result; for a race whose start failed, its cars as asked, without
// figures); the caller fills in what the race does not know (the end, the
// wall time, the names).
race_summary summary_of_race(const Crace& race);

// Lines "name: value" as the runner's one-car summary has them, with the
// cars as a table in their final order between them: position, car,
// autopilot, laps, valid laps, best and mean valid lap, wall contacts, car
// contacts and of them those in which the car was behind, finish, gap to
// the leader, overtakes; "-" where there is no figure. A parked car's line
// follows the table.
std::string format_race_summary(const race_summary& summary);

// The results file of a race: one JSON object, then a line feed
// (docs/reference/formats/results.md lists its keys); "end_reason" last, for
// a race that ended in error.
std::string format_race_results_json(const race_summary& summary);

#endif
