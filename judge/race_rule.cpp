#include "judge/race_rule.h"

#include <algorithm>

std::optional<race_end> race_rule(const std::vector<race_rule_car>& cars, bool cars_touched,
                                  const run_limits& limits, irr::u32 frame_ms, int signal)
{
    for (std::size_t i = 0; i < cars.size(); ++i)
        if (cars[i].failed)
            return race_end{run_end::error, i};
    if (!cars.empty() &&
        std::all_of(cars.begin(), cars.end(), [](const race_rule_car& c) { return c.parked; }))
        return race_end{run_end::error, race_end::whole};
    if (cars_touched)
        return race_end{run_end::car_contact, race_end::whole};
    if (limits.stop_on_contact)
        for (std::size_t i = 0; i < cars.size(); ++i)
            if (!cars[i].parked && cars[i].frame->contact)
                return race_end{run_end::contact, i};
    if (limits.lap_timeout_s > 0)
        for (std::size_t i = 0; i < cars.size(); ++i)
            if (!cars[i].finished && !cars[i].parked &&
                cars[i].frame->lap_elapsed_ms > limits.lap_timeout_s * 1000.0)
                return race_end{run_end::lap_timeout, i};
    if (limits.laps > 0 && !cars.empty() &&
        std::all_of(cars.begin(), cars.end(), [](const race_rule_car& c) { return c.finished || c.parked; }))
        return race_end{run_end::completed, race_end::whole};
    const double next_ms = cars.empty() ? 0 : static_cast<double>(cars.front().frame->time_ms) + frame_ms;
    if (limits.time_limit_ms > 0 && !cars.empty() && next_ms > limits.time_limit_ms &&
        limits.time_limit_ms <= max_run_ms)
        return race_end{limits.laps > 0 ? run_end::time : run_end::completed, race_end::whole};
    if (next_ms > max_run_ms)
        return race_end{run_end::time, race_end::whole};
    if (limits.episode_frames > 0 && !cars.empty() && cars.front().frame->frames >= limits.episode_frames)
        return race_end{run_end::time, race_end::whole};
    if (signal != 0)
        return race_end{run_end::signal, race_end::whole};
    return std::nullopt;
}
