#include "env/env_options.h"

session_options car_session_options(const env_options& options, irr::u32 seed, const std::string& telemetry,
                                    const std::string& trace)
{
    session_options car;
    car.archive = options.track_archive;
    car.frame_ms = options.frame_ms;
    car.seed = seed;
    car.telemetry = telemetry;
    car.trace = trace;
    car.console = false;
    return car;
}
