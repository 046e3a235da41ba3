#include "python/_redeze/bind_common.h"

#include <cstdio>
#include <stdexcept>
#include <string>

env_options env_options_of(const pybind11::handle& options)
{
    env_options o;
    o.track_archive = options.attr("track_archive").cast<std::string>();
    o.frame_ms = options.attr("frame_ms").cast<irr::u32>();
    o.lap_timeout_s = options.attr("lap_timeout_s").cast<double>();
    o.end_on_contact = options.attr("end_on_contact").cast<bool>();
    o.contact_penalty = options.attr("contact_penalty").cast<double>();
    o.max_episode_steps =
        options.attr("max_episode_steps").is_none() ? 0 : options.attr("max_episode_steps").cast<irr::u32>();
    o.isolate = options.attr("isolate").cast<bool>();
    o.plugin_host = options.attr("plugin_host").cast<std::string>();
    o.frame_timeout_s = options.attr("frame_timeout_s").cast<double>();
    return o;
}

session_options options_of(const std::string& archive, irr::u32 frame_ms, irr::u32 seed,
                           const std::string& telemetry, const std::string& trace)
{
    session_options options;
    options.archive = archive;
    options.frame_ms = frame_ms;
    options.seed = seed;
    options.telemetry = telemetry;
    options.trace = trace;
    options.console = false;
    return options;
}

namespace
{
// A limit in simulated s: 0 for none, else up to the longest a run lasts.
void check_seconds(const char* name, double value)
{
    if (!(value >= 0 && value <= max_run_seconds))
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        throw pybind11::value_error(std::string(name) + " must be 0 (none) or a number of seconds up to " +
                                    std::to_string(static_cast<long>(max_run_seconds)) +
                                    " (the longest a run lasts), not " + text);
    }
}
}  // namespace

run_limits run_limits_of(irr::u32 laps, double seconds, double lap_timeout_s, bool stop_on_contact)
{
    check_seconds("seconds", seconds);
    check_seconds("lap_timeout_s", lap_timeout_s);
    if (laps == 0 && !(seconds > 0) && !(lap_timeout_s > 0))
        throw pybind11::value_error("run needs a limit: laps, seconds or lap_timeout_s");
    run_limits limits;
    limits.laps = laps;
    limits.time_limit_ms = seconds * 1000.0;
    limits.lap_timeout_s = lap_timeout_s;
    limits.stop_on_contact = stop_on_contact;
    return limits;
}

void fail(const std::string& error)
{
    throw std::runtime_error(error);
}
