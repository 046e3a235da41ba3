#include "judge/run_rule.h"

const char* run_end_name(run_end end)
{
    switch (end)
    {
    case run_end::completed:
        return "completed";
    case run_end::time:
        return "time";
    case run_end::contact:
        return "contact";
    case run_end::car_contact:
        return "car_contact";
    case run_end::lap_timeout:
        return "lap_timeout";
    case run_end::signal:
        return "signal";
    case run_end::error:
        return "error";
    case run_end::client:
        return "client";
    }
    return "error";
}

std::optional<run_end> run_rule(const frame_record& frame, const run_limits& limits, irr::u32 frame_ms,
                                bool step_failed, int signal)
{
    if (step_failed)
        return run_end::error;
    if (limits.stop_on_contact && frame.contact)
        return run_end::contact;
    if (limits.lap_timeout_s > 0 && frame.lap_elapsed_ms > limits.lap_timeout_s * 1000.0)
        return run_end::lap_timeout;
    if (limits.laps > 0 && frame.laps >= limits.laps)
        return run_end::completed;
    const double next_ms = static_cast<double>(frame.time_ms) + frame_ms;
    if (limits.time_limit_ms > 0 && next_ms > limits.time_limit_ms && limits.time_limit_ms <= max_run_ms)
        return limits.laps > 0 ? run_end::time : run_end::completed;
    if (next_ms > max_run_ms)
        return run_end::time;
    if (limits.episode_frames > 0 && frame.frames >= limits.episode_frames)
        return run_end::time;
    if (signal != 0)
        return run_end::signal;
    return std::nullopt;
}
