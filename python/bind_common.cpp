#include "python/bind_common.h"

#include <stdexcept>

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

void fail(const std::string& error)
{
    throw std::runtime_error(error);
}
