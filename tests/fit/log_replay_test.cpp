#include "fit/log_replay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/support/telemetry_run.h"
#include "vehicle/vehicle_catalogue.h"

namespace
{
// A log at 100 Hz whose throttle steps from 0 to 1 at step_s, steering
// held; its measured values are those of a car at rest (only the first row's
// state is taken in the open loop).
vehicle_log step_log(double step_s)
{
    vehicle_log log;
    for (int k = 0; k < 300; ++k)
    {
        vehicle_log_row row;
        row.time_s = k * 0.01;
        row.throttle = row.time_s >= step_s - 1e-9 ? 1 : 0;
        row.steering = 0.3;
        log.rows.push_back(row);
    }
    return log;
}

// The time of the first row at which the replayed car moves.
double first_motion(const replay_vehicle& car, const vehicle_log& log)
{
    replay_result r;
    replay_log(car, log, 0, log.rows.size(), 0, r);
    for (std::size_t i = 0; i < r.speed_mps.size(); ++i)
        if (r.speed_mps[i] > 0)
            return log.rows[i].time_s;
    return -1;
}

// Commands act from their row's time plus the delay, rounded up to rows:
// the car moves one row after the commands first act.
TEST(LogReplay, CommandsActTheDelayAfterTheirRow)
{
    for (const char* name : {"compact-1-16", "racer-1-10", "model-car"})
    {
        vehicle_description v;
        ASSERT_TRUE(builtin_vehicle(name, v));
        for (const double delay : {0.0, 0.03, 0.045})
        {
            v.dynamics.command_delay_s = delay;
            const double expected = 1.0 + std::ceil(delay / 0.01 - 1e-9) * 0.01 + 0.01;
            EXPECT_NEAR(first_motion(replay_vehicle_of(v), step_log(1.0)), expected, 1e-9)
                << name << ", delay " << delay;
        }
    }
}

// Each window starts from the log's own speed and yaw rate: for the
// kinematic car (whose lateral speed follows from them) the step after a
// window's first row is the one-step replay's from that row; within a
// window the car goes on from its own state.
TEST(LogReplay, WindowsStartFromTheLogsState)
{
    vehicle_log log = step_log(0.5);
    for (std::size_t k = 0; k < log.rows.size(); ++k)
    {
        log.rows[k].speed_mps = 1 + 0.01 * static_cast<double>(k);
        log.rows[k].yaw_rate_rps = 0.2;
    }
    vehicle_description v;
    ASSERT_TRUE(builtin_vehicle("compact-1-16", v));
    replay_result windows, steps, open;
    replay_log(replay_vehicle_of(v), log, 40, 200, 25, windows);
    replay_log(replay_vehicle_of(v), log, 40, 200, 1, steps);
    replay_log(replay_vehicle_of(v), log, 40, 200, 0, open);
    ASSERT_EQ(windows.speed_mps.size(), 160u);
    EXPECT_EQ(windows.speed_mps[0], log.rows[40].speed_mps);
    for (std::size_t i = 0; i + 1 < windows.speed_mps.size(); ++i)
    {
        if (i % 25 == 0)
        {
            EXPECT_EQ(windows.speed_mps[i + 1], steps.speed_mps[i + 1]) << i;
            EXPECT_EQ(windows.yaw_rate_rps[i + 1], steps.yaw_rate_rps[i + 1]) << i;
        }
        else
            EXPECT_NE(windows.speed_mps[i + 1], steps.speed_mps[i + 1]) << i;
    }
    EXPECT_EQ(open.speed_mps[25], windows.speed_mps[25]);
    EXPECT_NE(open.speed_mps[27], windows.speed_mps[27]);
}

// The dynamic car's lateral speed, which no log has, goes on from window
// to window: a car that slides keeps sliding where the next window starts.
TEST(LogReplay, TheLateralSpeedGoesOnAcrossWindows)
{
    vehicle_log log = step_log(0.0);
    for (std::size_t k = 0; k < log.rows.size(); ++k)
    {
        log.rows[k].steering = 1;
        log.rows[k].speed_mps = 5;
        log.rows[k].yaw_rate_rps = 2;
    }
    vehicle_description v;
    ASSERT_TRUE(builtin_vehicle("racer-1-10", v));
    replay_vehicle car = replay_vehicle_of(v);
    car.single_track.cm1_mps2 = car.single_track.cr0_mps2 = car.single_track.cr2_per_m = 0;
    replay_result windows, fresh;
    replay_log(car, log, 0, 200, 100, windows);
    replay_log(car, log, 100, 200, 100, fresh);
    // Both start row 100 from its logged speed and yaw rate; only the
    // windows' car brings the lateral speed of its slide.
    EXPECT_NE(windows.yaw_rate_rps[101], fresh.yaw_rate_rps[1]);
}

// model-car driven by its own telemetry's commands is the car that wrote
// it: the reader's shift of the commands, the frame's smoothing and the
// built-in model together give back the logged speed and yaw rate, to the
// telemetry's six decimals. From row 100 on: the smoothing starts at rest
// on the log's first row, a frame after the run began.
TEST(LogReplay, ModelCarReplaysItsOwnTelemetry)
{
    const std::string text = basic_autopilot_telemetry(40);
    ASSERT_FALSE(text.empty());
    vehicle_log log;
    std::string error;
    ASSERT_TRUE(read_vehicle_log(text, log, error)) << error;
    vehicle_description car;
    ASSERT_TRUE(builtin_vehicle(default_vehicle_name, car));
    replay_result r;
    replay_log(replay_vehicle_of(car), log, 100, log.rows.size(), 1, r);
    const replay_errors one_step = replay_errors_of(r, log, 100);
    EXPECT_LT(one_step.speed_mps, 2e-6);
    EXPECT_LT(one_step.yaw_rate_rps, 1e-5);
    replay_log(replay_vehicle_of(car), log, 100, log.rows.size(), 0, r);
    const replay_errors open_loop = replay_errors_of(r, log, 100);
    EXPECT_LT(open_loop.speed_mps, 1e-5);
    EXPECT_LT(open_loop.yaw_rate_rps, 1e-5);
    std::printf(
        "model-car on its own telemetry: one step %.2g m/s, %.2g rad/s; open loop %.2g m/s, %.2g rad/s\n",
        one_step.speed_mps, one_step.yaw_rate_rps, open_loop.speed_mps, open_loop.yaw_rate_rps);
}
}  // namespace
