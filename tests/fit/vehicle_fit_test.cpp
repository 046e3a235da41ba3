#include "fit/vehicle_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fit/log_replay.h"
#include "tests/support/reference_car.h"
#include "tests/support/telemetry_run.h"
#include "vehicle/vehicle_catalogue.h"

namespace
{
const double degree = 3.14159265358979323846 / 180;

// A 1/10-scale car unlike the racer-1-10 the fit starts from: other tyres,
// drivetrain, inertia and steering lock, a servo off centre, lags of the
// motor and the servo, and a command delay of 45 ms, not a whole number of
// the log's 10 ms. The fit never sees these numbers; only the reference
// car (tests/support/reference_car.h, another integration of the physics)
// drives with them.
reference_car_parameters hidden_car()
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
    r.max_angle = 21 * degree;
    r.offset = 0.8 * degree;
    r.servo_tau = 0.06;
    r.servo_rate = 3.2;
    r.motor_tau = 0.08;
    r.delay = 0.045;
    return r;
}

vehicle_log log_of(const std::vector<reference_log_row>& rows)
{
    vehicle_log log;
    std::string error;
    EXPECT_TRUE(read_vehicle_log(reference_log_csv(rows), log, error)) << error;
    return log;
}

// The fitted vehicle driven open loop by a log's commands from row from,
// against that log.
replay_errors open_loop(const vehicle_description& v, const vehicle_log& log, std::size_t from)
{
    replay_result r;
    replay_log(replay_vehicle_of(v), log, from, log.rows.size(), 0, r);
    return replay_errors_of(r, log, from);
}

void print(const char* what, const replay_errors& e)
{
    std::printf("  %-44s speed %.4f m/s, yaw rate %.4f rad/s\n", what, e.speed_mps, e.yaw_rate_rps);
}

// 60 s at 100 Hz of the hidden car, speed and yaw rate measured with
// Gaussian noise of 0.02 m/s and 0.02 rad/s, fitted from racer-1-10: what
// the fitted car does, what it is made of, on a drive it never saw and at
// another mass. One test, so that one fit serves every part of it (CTest
// runs each test in a process of its own).
TEST(VehicleFit, FitsAHiddenCarFromANoisyMinuteOfItsDriving)
{
    reference_drive drive;
    drive.speed_noise_mps = 0.02;
    drive.yaw_rate_noise_rps = 0.02;
    const vehicle_log noisy = log_of(reference_log(hidden_car(), drive));
    drive.speed_noise_mps = drive.yaw_rate_noise_rps = 0;
    const vehicle_log truth = log_of(reference_log(hidden_car(), drive));
    vehicle_description start, fitted;
    ASSERT_TRUE(builtin_vehicle("racer-1-10", start));
    fit_options options;
    options.log_name = "hidden.csv";
    fit_report report;
    std::string error;
    ASSERT_TRUE(fit_vehicle(noisy, start, options, fitted, report, error)) << error;

    {
        // The fitted vehicle, driven through the model's own code by the
        // held-out 18 s of commands alone, reproduces the hidden car's true
        // speed and yaw rate to these RMSEs (measured: 0.006 m/s and
        // 0.009 rad/s; 0.003 to 0.020 m/s and 0.006 to 0.015 rad/s over
        // three drives and windows of 1 and 2 s); racer-1-10, the start, is
        // off by 0.30 m/s and 0.32 rad/s.
        SCOPED_TRACE("held-out commands");
        const std::size_t split = report.fit_rows;
        EXPECT_NEAR(report.split_s, 42, 0.01) << "the first 70 % fitted";
        const replay_errors fitted_truth = open_loop(fitted, truth, split);
        const replay_errors start_truth = open_loop(start, truth, split);
        std::printf(
            "hidden car, 60 s at 100 Hz, noise 0.02 m/s and 0.02 rad/s, %d replays of the fitted part:\n",
            report.evaluations);
        print("held out, open loop, racer-1-10, true values", start_truth);
        print("held out, open loop, fitted, true values", fitted_truth);
        print("held out, open loop, racer-1-10, noisy log", report.start_open_loop);
        print("held out, open loop, fitted, noisy log", report.fitted_open_loop);
        print("held out, one step, racer-1-10, noisy log", report.start_one_step);
        print("held out, one step, fitted, noisy log", report.fitted_one_step);
        EXPECT_LT(fitted_truth.speed_mps, 0.03);
        EXPECT_LT(fitted_truth.yaw_rate_rps, 0.03);
        EXPECT_LT(fitted_truth.speed_mps, start_truth.speed_mps / 4);
        EXPECT_LT(fitted_truth.yaw_rate_rps, start_truth.yaw_rate_rps / 4);
        // The report's figures are those of the file as written.
        EXPECT_DOUBLE_EQ(report.fitted_open_loop.speed_mps, open_loop(fitted, noisy, split).speed_mps);
        EXPECT_LT(report.fitted_one_step.yaw_rate_rps, report.start_one_step.yaw_rate_rps);
        // One step from each noisy row: the log's noise is most of what is left.
        EXPECT_LT(report.fitted_one_step.speed_mps, 2 * 0.02 * std::sqrt(2.0));
    }
    {
        // What the log does reveal comes out near the hidden car's values:
        // the drivetrain and brake per unit mass, the steering lock and
        // trim, the servo's lag, each axle's cornering stiffness B C D (B, C
        // and D apart the tyres' peak decides, which this drive seldom
        // reaches), and the delay, rounded up to the log's rows as the model
        // rounds it up to frames.
        SCOPED_TRACE("the fitted values");
        const vehicle_dynamics& d = fitted.dynamics;
        const double mass = d.mass_kg;
        EXPECT_EQ(mass, 3.74) << "racer-1-10's";
        EXPECT_NEAR(d.drivetrain.cm1_n / mass, 7.5, 0.3);
        EXPECT_NEAR(d.drivetrain.cr0_n / mass, 0.35, 0.05);
        EXPECT_NEAR(d.brake_n / mass, 6.0, 0.3);
        EXPECT_NEAR(fitted.steering.max_angle_deg, 21, 1);
        EXPECT_NEAR(fitted.steering.centre_offset_deg, 0.8, 0.1);
        EXPECT_NEAR(fitted.steering.servo_time_constant_s, 0.06, 0.02);
        EXPECT_NEAR(d.command_delay_s, 0.05, 0.0101);
        EXPECT_NEAR(pacejka_cornering_stiffness(d.front_tyre), 5.0 * 1.35 * 0.85, 0.2 * 5.0 * 1.35 * 0.85);
        EXPECT_NEAR(pacejka_cornering_stiffness(d.rear_tyre), 6.5 * 1.45 * 0.95, 0.2 * 6.5 * 1.45 * 0.95);
        EXPECT_EQ(fitted.wheelbase_mm, start.wheelbase_mm) << "the geometry is the start's";
        EXPECT_EQ(fitted.sensors.size(), start.sensors.size());
        EXPECT_EQ(fitted.name, "racer-1-10-fit");
        EXPECT_EQ(fitted.description,
                  "Fitted by redeze-vehicle to hidden.csv, 0.0 to 42.0 s of 60.0 s, from racer-1-10");
        std::printf(
            "fitted per unit mass: cm1 %.3f, cm2 %.3f, cr0 %.3f, cr2 %.4f, brake %.3f, motor %.3f s; "
            "lock %.2f deg, trim %.2f deg, servo %.3f s, delay %.3f s, Iz/m %.4f m^2, front BCD %.2f, "
            "rear BCD %.2f\n",
            d.drivetrain.cm1_n / mass, d.drivetrain.cm2_n_s_per_m / mass, d.drivetrain.cr0_n / mass,
            d.drivetrain.cr2_n_s2_per_m2 / mass, d.brake_n / mass, fitted.motor.time_constant_s,
            fitted.steering.max_angle_deg, fitted.steering.centre_offset_deg,
            fitted.steering.servo_time_constant_s, d.command_delay_s, d.yaw_inertia_kg_m2 / mass,
            pacejka_cornering_stiffness(d.front_tyre), pacejka_cornering_stiffness(d.rear_tyre));
    }
    {
        // The fitted car on a drive it never saw (another seed: other
        // speeds, other steering), the whole minute open loop.
        SCOPED_TRACE("another drive");
        reference_drive other_drive;
        other_drive.seed = 7;
        const vehicle_log other = log_of(reference_log(hidden_car(), other_drive));
        const replay_errors e = open_loop(fitted, other, 0);
        print("another drive, open loop, fitted, true values", e);
        EXPECT_LT(e.speed_mps, 0.03);
        EXPECT_LT(e.yaw_rate_rps, 0.03);
    }
    {
        // Mass shows only through the ratios: the same car at twice the
        // mass, with twice the forces and inertia, moves the same, to the
        // rounding of the divisions.
        SCOPED_TRACE("another mass");
        vehicle_description heavier = fitted;
        vehicle_dynamics& d = heavier.dynamics;
        d.mass_kg *= 2;
        d.yaw_inertia_kg_m2 *= 2;
        d.brake_n *= 2;
        for (double* force : {&d.drivetrain.cm1_n, &d.drivetrain.cm2_n_s_per_m, &d.drivetrain.cr0_n,
                              &d.drivetrain.cr2_n_s2_per_m2})
            *force *= 2;
        const replay_errors a = open_loop(fitted, truth, 0), b = open_loop(heavier, truth, 0);
        EXPECT_NEAR(a.speed_mps, b.speed_mps, 1e-9);
        EXPECT_NEAR(a.yaw_rate_rps, b.yaw_rate_rps, 1e-9);
    }
}

// The simulator's own telemetry, fitted from model-car (any vehicle of the
// log car's wheelbase will do): the start is the very model that wrote the
// log, the fitted single-track a car of another kind that must come close.
// The telemetry has no yaw rate of its own: the reader forms it from the
// lateral acceleration.
TEST(VehicleFit, FitsTheSimulatorsOwnTelemetryFromModelCar)
{
    const std::string text = basic_autopilot_telemetry(60);
    vehicle_log log;
    std::string error;
    ASSERT_TRUE(read_vehicle_log(text, log, error)) << error;
    vehicle_description start, fitted;
    ASSERT_TRUE(builtin_vehicle(default_vehicle_name, start));
    fit_options options;
    fit_report report;
    ASSERT_TRUE(fit_vehicle(log, start, options, fitted, report, error)) << error;
    std::printf("model-car's telemetry, 60 s at 16 ms, basic autopilot:\n");
    print("held out, open loop, model-car", report.start_open_loop);
    print("held out, open loop, fitted single-track", report.fitted_open_loop);
    print("held out, one step, fitted single-track", report.fitted_one_step);
    EXPECT_LT(report.start_open_loop.speed_mps, 1e-5) << "the model that wrote the log";
    EXPECT_TRUE(report.mass_assumed);
    EXPECT_EQ(fitted.dynamics.mass_kg, 1);
    EXPECT_EQ(fitted.dynamics.model, vehicle_dynamics::model_kind::single_track);
    EXPECT_FALSE(fitted.dynamics.reverse);
    double speed = 0, yaw = 0, speed_mean = 0, yaw_mean = 0;
    const std::size_t split = report.fit_rows, n = log.rows.size() - split;
    for (std::size_t k = split; k < log.rows.size(); ++k)
    {
        speed_mean += log.rows[k].speed_mps / n;
        yaw_mean += log.rows[k].yaw_rate_rps / n;
    }
    for (std::size_t k = split; k < log.rows.size(); ++k)
    {
        speed += (log.rows[k].speed_mps - speed_mean) * (log.rows[k].speed_mps - speed_mean) / n;
        yaw += (log.rows[k].yaw_rate_rps - yaw_mean) * (log.rows[k].yaw_rate_rps - yaw_mean) / n;
    }
    std::printf("  held-out spread: speed %.4f m/s, yaw rate %.4f rad/s\n", std::sqrt(speed), std::sqrt(yaw));
    // Measured: 19 % of the speed's spread, 40 % of the yaw rate's. The
    // built-in model turns by a law no single-track follows: at full lock
    // its path's radius is 0.2 s times the speed plus 350 mm, where the
    // single-track's grows with the square of the speed, and its yaw rate
    // follows the wheels at once, with no inertia.
    EXPECT_LT(report.fitted_open_loop.speed_mps, 0.25 * std::sqrt(speed));
    EXPECT_LT(report.fitted_open_loop.yaw_rate_rps, 0.5 * std::sqrt(yaw));
}

TEST(VehicleFit, RefusesALogTooShortToFitAndJudge)
{
    reference_drive drive;
    drive.duration_s = 6;
    vehicle_log log;
    std::string error;
    ASSERT_TRUE(read_vehicle_log(reference_log_csv(reference_log(hidden_car(), drive)), log, error)) << error;
    vehicle_description start, fitted;
    ASSERT_TRUE(builtin_vehicle("racer-1-10", start));
    fit_report report;
    fit_options options;
    options.hold_out = 0.95;
    EXPECT_FALSE(fit_vehicle(log, start, options, fitted, report, error));
    EXPECT_EQ(error.rfind("the log's fitted part has 3", 0), 0u) << error;
    EXPECT_NE(error.find(": a fit needs at least 50 and 20"), std::string::npos) << error;
    options.hold_out = 0.001;
    EXPECT_FALSE(fit_vehicle(log, start, options, fitted, report, error));
    EXPECT_NE(error.find("its held-out part 1:"), std::string::npos) << error;
}
// A fit replays its fitted rows some 5000 times, so their sub-steps bound
// its time: a longer fitted part is fitted on its first rows within
// max_steps (a log of 1,000,000 rows took 15 minutes), and one
// whose first 50 rows already take more is refused at once.
TEST(VehicleFit, FitsOnTheFirstRowsWithinItsSteps)
{
    reference_drive drive;
    drive.duration_s = 20;
    const vehicle_log log = log_of(reference_log(hidden_car(), drive));
    vehicle_description start, fitted;
    ASSERT_TRUE(builtin_vehicle("racer-1-10", start));
    fit_options options;
    options.log_name = "long.csv";
    // racer-1-10's 8 ms sub-steps: two a row of 10 ms.
    options.max_steps = 1000;
    fit_report report;
    std::string error;
    ASSERT_TRUE(fit_vehicle(log, start, options, fitted, report, error)) << error;
    EXPECT_EQ(report.fit_rows, 501u);
    EXPECT_NEAR(report.fit_to_s, 5.01, 1e-9);
    EXPECT_NEAR(report.split_s, 14, 0.01) << "the held-out part stays the last 30 %";
    EXPECT_EQ(report.split, held_out_row(log, options.hold_out));
    EXPECT_NE(fitted.description.find("long.csv, 0.0 to 5.0 s of 20.0 s"), std::string::npos)
        << fitted.description;

    options.max_steps = 60;
    EXPECT_FALSE(fit_vehicle(log, start, options, fitted, report, error));
    EXPECT_EQ(error,
              "the log's rows are too far apart: its first 50 take more than a fit's 60 steps of the model "
              "(8 ms each)");
}
}  // namespace
