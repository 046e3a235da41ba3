// What fitting a vehicle to a log costs (fit/vehicle_fit.h): a log of 30,
// 60, 120 and 1200 s at 100 Hz of the tests' reference car (tests/support/
// reference_car.h), with noise, fitted from racer-1-10 on one core, as
// redeze-vehicle fit does it. The goals: a 60 s log in under 30 s, and any
// log in about the time of the longest the fit's steps take (250 s of
// racer-1-10's log): the 1200 s log costs about what 360 s would. Reported
// as seconds per fit, the rows fitted and the replays of them it took.

#include <algorithm>
#include <string>

#include <benchmark/benchmark.h>

#include "fit/vehicle_fit.h"
#include "tests/support/reference_car.h"
#include "vehicle/vehicle_catalogue.h"

namespace
{
// The hidden car of tests/fit/vehicle_fit_test.cpp.
reference_car_parameters reference()
{
    reference_car_parameters r;
    r.wheelbase = 0.3302;
    r.centre_of_mass_ahead = 0.17145;
    r.yaw_inertia_per_mass = 0.016;
    const double front[4] = {5.0, 1.35, 0.85, 0}, rear[4] = {6.5, 1.45, 0.95, 0};
    std::copy(front, front + 4, r.front);
    std::copy(rear, rear + 4, r.rear);
    r.cm1 = 7.5;
    r.cm2 = 0.6;
    r.cr0 = 0.35;
    r.cr2 = 0.02;
    r.brake = 6.0;
    r.blend_low = 0.3;
    r.blend_high = 1.0;
    r.max_angle = 0.3665;
    r.offset = 0.014;
    r.servo_tau = 0.06;
    r.servo_rate = 3.2;
    r.motor_tau = 0.08;
    r.delay = 0.045;
    return r;
}

void fit_a_log(benchmark::State& state)
{
    reference_drive drive;
    drive.duration_s = static_cast<double>(state.range(0));
    drive.speed_noise_mps = drive.yaw_rate_noise_rps = 0.02;
    vehicle_log log;
    std::string error;
    if (!read_vehicle_log(reference_log_csv(reference_log(reference(), drive)), log, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    vehicle_description start, fitted;
    builtin_vehicle("racer-1-10", start);
    fit_report report;
    for (auto _ : state)
        if (!fit_vehicle(log, start, fit_options(), fitted, report, error))
            state.SkipWithError(error.c_str());
    state.counters["rows"] = static_cast<double>(log.rows.size());
    state.counters["fitted_rows"] = static_cast<double>(report.fit_rows);
    state.counters["replays"] = report.evaluations;
    state.counters["open_loop_yaw_rate_rmse"] = report.fitted_open_loop.yaw_rate_rps;
}
BENCHMARK(fit_a_log)->Arg(30)->Arg(60)->Arg(120)->Arg(1200)->Unit(benchmark::kSecond)->Iterations(1);
}  // namespace

BENCHMARK_MAIN();
