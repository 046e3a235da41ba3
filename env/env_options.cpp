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
    car.isolate = options.isolate;
    car.plugin_host = options.plugin_host;
    car.frame_timeout_s = options.frame_timeout_s;
    return car;
}

std::vector<run_file> env_files(const std::vector<session_options>& cars,
                                const std::function<std::string(std::size_t, const char*)>& role)
{
    std::vector<run_file> files;
    if (!cars.empty())
        files.push_back({"archive", cars.front().archive, file_use::input});
    for (std::size_t i = 0; i < cars.size(); ++i)
    {
        files.push_back({role(i, "plug-in"), cars[i].plugin, file_use::input});
        files.push_back({role(i, "telemetry"), cars[i].telemetry, file_use::output});
        files.push_back({role(i, "trace"), cars[i].trace, file_use::output});
    }
    return files;
}
