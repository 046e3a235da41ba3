#include "options/option_files.h"

std::vector<run_file> option_files(const driving_options& driving, const race_command_line& race,
                                   const std::string& archive)
{
    std::vector<run_file> files;
    files.push_back({driving.archive.empty() && !driving.track.empty() ? "--track's archive" : "--archive",
                     archive, file_use::input});
    files.push_back({"--vary-file", driving.vary_file, file_use::input});
    files.push_back({"--autopilot", driving.autopilot, file_use::input});
    if (race.cars.empty())
    {
        files.push_back({"--telemetry", driving.telemetry, file_use::output});
        files.push_back({"--trace", driving.trace, file_use::output});
        files.push_back({"--record", driving.record, file_use::output});
        return files;
    }
    for (unsigned n = 1; n <= race.cars.size(); ++n)
    {
        const std::string car = "car " + std::to_string(n) + "'s ";
        files.push_back({car + "--car", race.cars[n - 1].library, file_use::input});
        files.push_back({car + "--telemetry", race_car_file(driving.telemetry, n), file_use::output});
        files.push_back({car + "--trace", race_car_file(driving.trace, n), file_use::output});
        files.push_back({car + "--record", race_car_file(driving.record, n), file_use::output});
    }
    return files;
}
