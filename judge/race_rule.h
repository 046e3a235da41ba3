#ifndef REDEZE_JUDGE_RACE_RULE_H
#define REDEZE_JUDGE_RACE_RULE_H

#include <cstddef>
#include <optional>
#include <vector>

#include <irrTypes.h>

#include "judge/frame_record.h"
#include "judge/run_rule.h"

// How a race ended, and the car it was about (index, car 1 is 0) for an
// error, a wall contact or a lap timeout; race_end::whole otherwise.
struct race_end
{
    static constexpr std::size_t whole = static_cast<std::size_t>(-1);
    run_end end = run_end::completed;
    std::size_t car = whole;
};

// A car as the rule sees it after a race frame.
struct race_rule_car
{
    const frame_record* frame = nullptr;  // the car's latest frame
    bool failed = false;                  // its latest frame failed
    bool finished = false;                // it has finished (judge/Crace_standings.h)
    bool parked = false;                  // out of the race, standing where its driver failed (race/Crace.h)
};

// Whether a race ends after its latest frame (or before its first), and
// why; nullopt while it goes on. The race's counterpart of run_rule
// (judge/run_rule.h), with its limits: laps is the race's laps (the
// leader's, see Crace_standings), time_limit_ms the simulated time allowed,
// lap_timeout_s and stop_on_contact as for one car. The runner and RaceEnv
// ask it of a race through Crace::ends (the window's race runs until it is
// closed).
//
// A parked car is out of the race: it neither ends it by its contacts or
// its lap nor holds up its completion.
//
// The order, first that holds wins, each over the cars in their order:
//   1. error        a car's frame failed (that car), or every car is parked
//                   (the race as a whole);
//   2. car_contact  two cars touched in the frame and car contact stops the
//                   race (cars_touched);
//   3. contact      with stop_on_contact, a car touched a wall (that car);
//   4. lap_timeout  a car still racing (not finished) has been on its lap
//                   longer than lap_timeout_s (that car);
//   5. completed    every car has finished (a race with laps);
//   6. time         the next frame would end past time_limit_ms (completed
//                   when the race has no laps: the time was its length), or
//                   past max_run_ms (judge/run_rule.h) whatever the limits;
//   7. time         the race has made its episode_frames frames (car 1's
//                   count; never completed: the episode was cut short);
//   8. signal       a stop was requested, between frames that ended for no
//                   other reason.
std::optional<race_end> race_rule(const std::vector<race_rule_car>& cars, bool cars_touched,
                                  const run_limits& limits, irr::u32 frame_ms, int signal = 0);

#endif
