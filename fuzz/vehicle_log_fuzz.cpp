// Arbitrary bytes as a car's log and as a commands file (redeze-vehicle
// fit, compare and simulate): reading must never crash, hang or read out of
// bounds, and the result must be what the reader promises: one line of
// error, or rows whose time grows over at most max_duration_s and whose
// values are finite and within the reader's bounds;
// driving a vehicle over them (every model: the built-in one, a kinematic
// and a single-track car, open loop and one step from each row) gives
// finite speeds and yaw rates.
#include <cmath>
#include <cstdint>
#include <string>

#include "fit/log_replay.h"
#include "fit/vehicle_log.h"
#include "fuzz/fuzz_check.h"
#include "vehicle/vehicle_catalogue.h"

namespace
{
void check_log(const vehicle_log& log)
{
    for (std::size_t i = 0; i < log.rows.size(); ++i)
    {
        const vehicle_log_row& r = log.rows[i];
        check(std::isfinite(r.time_s) && std::isfinite(r.speed_mps) && std::isfinite(r.yaw_rate_rps));
        check(std::fabs(r.steering) <= 10 && std::fabs(r.throttle) <= 10);
        check(i == 0 || r.time_s > log.rows[i - 1].time_s);
        std::string fault;
        check(vehicle_log_row_in_range(r, fault));
    }
    check(log.rows.back().time_s - log.rows.front().time_s <= vehicle_log_limits::max_duration_s);
    // A few hundred rows at most: the replay's cost is not what is fuzzed.
    if (log.rows.size() > 400 || log.rows.back().time_s - log.rows.front().time_s > 60)
        return;
    for (const char* name : {"model-car", "compact-1-16", "racer-1-10"})
    {
        vehicle_description v;
        check(builtin_vehicle(name, v));
        for (const std::size_t window : {std::size_t{0}, std::size_t{1}})
        {
            replay_result r;
            replay_log(replay_vehicle_of(v), log, 0, log.rows.size(), window, r);
            check(r.speed_mps.size() == log.rows.size());
            for (std::size_t i = 0; i < r.speed_mps.size(); ++i)
                check(std::isfinite(r.speed_mps[i]) && std::isfinite(r.yaw_rate_rps[i]));
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Copied so that the sanitizer sees a read one past the input's end.
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const bool commands : {false, true})
    {
        vehicle_log log;
        std::string error;
        const bool read = commands ? read_command_log(text, log, error) : read_vehicle_log(text, log, error);
        if (!read)
        {
            check(!error.empty() && error.find('\n') == std::string::npos);
            continue;
        }
        check(log.rows.size() >= (commands ? 2 : vehicle_log_limits::min_rows));
        check_log(log);
    }
    return 0;
}
