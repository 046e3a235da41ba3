#include "sim/single_track_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "tests/support/reference_car.h"

namespace
{
using kind = single_track_parameters::model_kind;

// A 1/10-scale car: the F1TENTH car's geometry and inertia, tyres of the
// small-car kind.
single_track_parameters racer()
{
    single_track_parameters p;
    p.model = kind::dynamic;
    p.wheelbase_m = 0.3302;
    p.rear_axle_to_centre_of_mass_m = 0.17145;
    p.max_wheel_angle_rad = 0.4189;
    p.servo_time_constant_s = 0.05;
    p.motor_time_constant_s = 0.08;
    p.cm1_mps2 = 9.5;
    p.cm2_per_s = 0.35;
    p.cr0_mps2 = 0.5;
    p.cr2_per_m = 0.005;
    p.brake_mps2 = 9;
    p.yaw_inertia_per_mass_m2 = 0.04712 / 3.74;
    p.front_tyre = {3.93, 1.2, 1.0489, 0};
    p.rear_tyre = {4.3, 1.27, 1.0489, 0};
    p.kinematic_below_mps = 0.3;
    p.dynamic_above_mps = 1.0;
    p.sub_step_s = 0.0005;
    return p;
}

reference_car_parameters twin_of(const single_track_parameters& p)
{
    reference_car_parameters r;
    r.kinematic = p.model == kind::kinematic;
    r.wheelbase = p.wheelbase_m;
    r.centre_of_mass_ahead = p.rear_axle_to_centre_of_mass_m;
    r.yaw_inertia_per_mass = p.yaw_inertia_per_mass_m2;
    const pacejka_tyre* tyres[2] = {&p.front_tyre, &p.rear_tyre};
    double* out[2] = {r.front, r.rear};
    for (int i = 0; i < 2; ++i)
    {
        out[i][0] = tyres[i]->b_per_rad;
        out[i][1] = tyres[i]->c;
        out[i][2] = tyres[i]->d;
        out[i][3] = tyres[i]->e;
    }
    r.cm1 = p.cm1_mps2;
    r.cm2 = p.cm2_per_s;
    r.cr0 = p.cr0_mps2;
    r.cr2 = p.cr2_per_m;
    r.brake = p.brake_mps2;
    r.reverse = p.reverse;
    r.blend_low = p.kinematic_below_mps;
    r.blend_high = p.dynamic_above_mps;
    r.max_angle = p.max_wheel_angle_rad;
    r.offset = p.centre_offset_rad;
    r.servo_tau = p.servo_time_constant_s;
    r.servo_rate = p.servo_rate_rad_s;
    r.motor_tau = p.motor_time_constant_s;
    return r;
}

struct commands
{
    double throttle, steering;
};
using drive = std::function<commands(double t)>;

// The largest differences between the model and its twin over a drive.
struct differences
{
    double speed = 0, lateral = 0, yaw_rate = 0, heading = 0, position = 0;
};

differences compare(const single_track_parameters& p, const drive& program, double seconds, double period)
{
    Creference_car twin(twin_of(p), 2e-5);
    single_track_state s;
    differences most;
    const int frames = static_cast<int>(std::lround(seconds / period));
    for (int k = 0; k < frames; ++k)
    {
        const double t = k * period;
        const commands c = program(t);
        twin.command(t, c.throttle, c.steering);
        single_track_step(p, s, c.throttle, c.steering, period);
        twin.advance_to(t + period);
        most.speed = std::max(most.speed, std::fabs(s.forward_speed_mps - twin.forward_speed()));
        most.lateral = std::max(most.lateral, std::fabs(s.lateral_speed_mps - twin.lateral_speed()));
        most.yaw_rate = std::max(most.yaw_rate, std::fabs(s.yaw_rate_rps - twin.yaw_rate()));
        const double turn = std::remainder(s.heading_rad - twin.heading(), 2 * 3.14159265358979323846);
        most.heading = std::max(most.heading, std::fabs(turn));
        most.position = std::max(most.position, std::hypot(s.x_m - twin.floor_x(), s.y_m - twin.floor_y()));
    }
    return most;
}

struct twin_case
{
    const char* name;
    std::function<void(single_track_parameters&)> change;
    drive program;
    double seconds;
};

const twin_case twin_cases[] = {
    {"kinematic: from rest through a turn to a stop",
     [](single_track_parameters& p) { p.model = kind::kinematic; },
     [](double t) {
         return commands{t < 3 ? 0.6 : -1.0, 0.7 * std::sin(1.3 * t)};
     },
     5},
    {"dynamic: step steers at speed, tyres in their linear range", [](single_track_parameters&) {},
     [](double t) {
         return commands{0.45, t < 2 ? 0.0 : (std::fmod(t, 2.0) < 1 ? 0.25 : -0.25)};
     },
     7},
    {"dynamic: the front tyres past their peak, the car pushed wide",
     [](single_track_parameters& p) { p.front_tyre.d = 0.35; },
     [](double t) {
         return commands{0.5, t < 2.5 ? 0.1 : 0.9};
     },
     5},
    {"dynamic: from rest through the blend and back to a stop", [](single_track_parameters&) {},
     [](double t) {
         return commands{t < 2 ? 0.5 : -0.6, 0.8 * std::sin(2.1 * t)};
     },
     4},
    {"dynamic: backwards from rest, reverse allowed", [](single_track_parameters& p) { p.reverse = true; },
     [](double t) {
         return commands{-0.15, t < 1 ? 0.0 : 0.6};
     },
     4},
    {"dynamic: a rate-limited servo trimmed off centre, curved tyres",
     [](single_track_parameters& p)
     {
         p.servo_rate_rad_s = 1.5;
         p.centre_offset_rad = 0.02;
         p.front_tyre.e = 0.4;
         p.rear_tyre.e = -0.3;
     },
     [](double t) {
         return commands{0.5, std::fmod(t, 1.5) < 0.75 ? 0.8 : -0.8};
     },
     6},
};

class SingleTrackTwin : public testing::TestWithParam<twin_case>
{
};

// With sub-steps of 0.25 ms the model's first-order steps stay within these
// of the twin's fourth-order ones at 0.02 ms (the position's difference
// is what the other ones leave behind over the whole drive).
TEST_P(SingleTrackTwin, FollowsAnIndependentIntegrationOfTheSamePhysics)
{
    single_track_parameters p = racer();
    GetParam().change(p);
    p.sub_step_s = 0.00025;
    const differences d = compare(p, GetParam().program, GetParam().seconds, 0.01);
    EXPECT_LT(d.speed, 5e-3) << GetParam().name;
    EXPECT_LT(d.lateral, 5e-3) << GetParam().name;
    EXPECT_LT(d.yaw_rate, 5e-3) << GetParam().name;
    EXPECT_LT(d.heading, 3e-3) << GetParam().name;
    EXPECT_LT(d.position, 2e-2) << GetParam().name;
}

// And the difference shrinks with the sub-step as a consistent first-order
// scheme's does: each halving halves it.
TEST_P(SingleTrackTwin, ConvergesAsTheSubStepShrinks)
{
    single_track_parameters p = racer();
    GetParam().change(p);
    double previous = 0;
    for (const double sub_step : {0.004, 0.002, 0.001})
    {
        p.sub_step_s = sub_step;
        const differences d = compare(p, GetParam().program, GetParam().seconds, 0.016);
        const double worst = std::max({d.speed, d.lateral, d.yaw_rate});
        if (previous > 0)
        {
            EXPECT_LT(worst, 0.6 * previous) << GetParam().name << ", sub-step " << sub_step;
            EXPECT_GT(worst, 0.4 * previous) << GetParam().name << ", sub-step " << sub_step;
        }
        previous = worst;
    }
}

INSTANTIATE_TEST_SUITE_P(Drives, SingleTrackTwin, testing::ValuesIn(twin_cases),
                         [](const testing::TestParamInfo<twin_case>& info)
                         { return "case" + std::to_string(info.index); });

// Long sub-steps (two per 16 ms frame) stay stable through the low speeds
// where the lateral motion is stiffest, and close to the fine reference.
TEST(SingleTrackStep, StaysStableAndCloseWithLongSubSteps)
{
    single_track_parameters p = racer();
    p.sub_step_s = 0.008;
    const differences d = compare(
        p,
        [](double t) {
            return commands{t < 3 ? 0.5 : -0.5, 0.8 * std::sin(1.7 * t)};
        },
        6, 0.016);
    EXPECT_LT(d.speed, 0.06);
    EXPECT_LT(d.yaw_rate, 0.15);
    EXPECT_LT(d.position, 0.15);
}

// Steady cornering against the linear tyre's closed form: the yaw rate is
// v d / (L + K v^2), K = (1/BCD_front - 1/BCD_rear) / g the understeer
// gradient. No drive and no resistance, so the speed holds.
TEST(SingleTrackStep, SteadyCorneringMatchesTheUndersteerGradient)
{
    for (const double speed : {1.5, 3.0, 5.0})
    {
        single_track_parameters p = racer();
        p.cm1_mps2 = p.cm2_per_s = p.cr0_mps2 = p.cr2_per_m = 0;
        p.servo_time_constant_s = 0;
        p.front_tyre.b_per_rad = 3.0;
        p.rear_tyre.b_per_rad = 5.0;
        single_track_state s;
        s.forward_speed_mps = speed;
        const double steering = 0.02 / p.max_wheel_angle_rad;
        for (int k = 0; k < 300; ++k)
            single_track_step(p, s, 0, steering, 0.01);
        const double k_us =
            (1 / pacejka_cornering_stiffness(p.front_tyre) - 1 / pacejka_cornering_stiffness(p.rear_tyre)) /
            standard_gravity_mps2;
        const double v = s.forward_speed_mps;
        const double expected = v * 0.02 / (p.wheelbase_m + k_us * v * v);
        EXPECT_NEAR(s.yaw_rate_rps, expected, 0.01 * expected) << speed << " m/s";
    }
}

TEST(SingleTrackStep, KinematicCarDrivesTheWheelsCircle)
{
    single_track_parameters p = racer();
    p.model = kind::kinematic;
    p.cm1_mps2 = p.cm2_per_s = p.cr0_mps2 = p.cr2_per_m = 0;
    single_track_state s;
    s.forward_speed_mps = 2;
    for (int k = 0; k < 100; ++k)
        single_track_step(p, s, 0, 0.5, 0.016);
    const double angle = 0.5 * p.max_wheel_angle_rad;
    EXPECT_NEAR(s.wheel_angle_rad, angle, 1e-9);
    EXPECT_NEAR(s.yaw_rate_rps, 2 * std::tan(angle) / p.wheelbase_m, 1e-9);
    EXPECT_NEAR(s.lateral_speed_mps, 2 * p.rear_axle_to_centre_of_mass_m * std::tan(angle) / p.wheelbase_m,
                1e-9);
    EXPECT_NEAR(s.lateral_acceleration_mps2, 2 * s.yaw_rate_rps, 1e-9);
}

// Steering > 0 turns right: the yaw rate, the heading and the lateral
// acceleration grow, and the car moves to +y, in both models.
TEST(SingleTrackStep, ARightTurnIsPositiveEverywhere)
{
    for (const kind model : {kind::kinematic, kind::dynamic})
    {
        single_track_parameters p = racer();
        p.model = model;
        single_track_state s;
        for (int k = 0; k < 150; ++k)
            single_track_step(p, s, 0.5, 0.5, 0.01);
        EXPECT_GT(s.wheel_angle_rad, 0);
        EXPECT_GT(s.yaw_rate_rps, 0);
        EXPECT_GT(s.heading_rad, 0);
        EXPECT_GT(s.lateral_acceleration_mps2, 0);
        EXPECT_GT(s.y_m, 0);
        EXPECT_GT(s.x_m, 0);
    }
}

TEST(SingleTrackStep, NoTimeNoChange)
{
    single_track_parameters p = racer();
    single_track_state s;
    s.forward_speed_mps = 2;
    s.wheel_angle_rad = 0.1;
    const single_track_state before = s;
    single_track_step(p, s, 1, 1, 0);
    EXPECT_EQ(s.forward_speed_mps, before.forward_speed_mps);
    EXPECT_EQ(s.wheel_angle_rad, before.wheel_angle_rad);
    EXPECT_EQ(s.x_m, before.x_m);
    EXPECT_EQ(single_track_sub_steps(p, 0), 0);
}

TEST(SingleTrackStep, AWholeNumberOfSubStepsIsThatMany)
{
    single_track_parameters p = racer();
    p.sub_step_s = 0.004;
    EXPECT_EQ(single_track_sub_steps(p, 0.016), 4);
    EXPECT_EQ(single_track_sub_steps(p, 0.010), 3);
    EXPECT_EQ(single_track_sub_steps(p, 0.001), 1);
    p.sub_step_s = 0.001;
    EXPECT_EQ(single_track_sub_steps(p, 0.016), 16);
    EXPECT_EQ(single_track_sub_steps(p, 0.017), 17);
}

// What a standing or rolling car does with each throttle (table): the
// rolling resistance holds it, the brake stops it without reversing, and
// only a car allowed to reverse drives backwards.
TEST(SingleTrackStep, StartsStopsAndReversesAsTheDrivetrainSays)
{
    struct row
    {
        const char* what;
        bool reverse;
        double speed, throttle;
        double low, high;  // the speed after 2 s
    };
    const row rows[] = {
        {"too little throttle to start", false, 0, 0.04, 0, 0},
        {"enough throttle starts", false, 0, 0.2, 0.05, 10},
        {"negative throttle at rest without reverse", false, 0, -1, 0, 0},
        {"negative throttle at rest with reverse", true, 0, -0.5, -20, -0.05},
        {"full brake stops and stays", false, 3, -1, 0, 0},
        {"full brake with reverse stops, then backs", true, 3, -1, -20, -0.01},
        {"coasting slows down", false, 2, 0, 0.5, 1.95},
        {"forward throttle brakes a car rolling back, then drives", true, -2, 1, 0.01, 20},
    };
    for (const row& r : rows)
    {
        single_track_parameters p = racer();
        p.reverse = r.reverse;
        p.motor_time_constant_s = 0;
        single_track_state s;
        s.forward_speed_mps = r.speed;
        for (int k = 0; k < 125; ++k)
            single_track_step(p, s, r.throttle, 0, 0.016);
        EXPECT_GE(s.forward_speed_mps, r.low) << r.what;
        EXPECT_LE(s.forward_speed_mps, r.high) << r.what;
        EXPECT_EQ(s.lateral_speed_mps, 0) << r.what;
        EXPECT_EQ(s.yaw_rate_rps, 0) << r.what;
    }
}

// The actuators' lags are stated in seconds: after one time constant the
// wheel angle has gone 1 - 1/e of the way, whatever the frame period.
TEST(SingleTrackStep, ActuatorLagsDoNotDependOnTheFramePeriod)
{
    for (const double period : {0.004, 0.010, 0.016, 0.020})
    {
        single_track_parameters p = racer();
        p.servo_time_constant_s = 0.08;
        p.motor_time_constant_s = 0.08;
        single_track_state fresh;
        double t = 0;
        while (t < 0.08 - 1e-9)
        {
            single_track_step(p, fresh, 1, 1, period);
            t += period;
        }
        EXPECT_NEAR(fresh.wheel_angle_rad / p.max_wheel_angle_rad, 1 - std::exp(-t / 0.08), 1e-9) << period;
        EXPECT_NEAR(fresh.throttle, 1 - std::exp(-t / 0.08), 1e-9) << period;
    }
}
}  // namespace

namespace
{
// The actuators alone move as the whole step moves them, to the bit.
TEST(SingleTrackStep, ActuatorsAloneMoveAsInTheWholeStep)
{
    single_track_parameters p = racer();
    p.servo_rate_rad_s = 2;
    p.sub_step_s = 0.004;
    single_track_state whole, alone;
    for (int k = 0; k < 200; ++k)
    {
        const double throttle = std::sin(0.1 * k), steering = std::cos(0.07 * k);
        single_track_step(p, whole, throttle, steering, 0.016);
        single_track_actuators(p, alone, throttle, steering, 0.016);
        ASSERT_EQ(alone.wheel_angle_rad, whole.wheel_angle_rad) << k;
        ASSERT_EQ(alone.throttle, whole.throttle) << k;
    }
    EXPECT_EQ(alone.forward_speed_mps, 0) << "nothing else moves";
}
}  // namespace

namespace
{
// Stiff tyres (B C D of 15 per radian, as small cars' grippy ones) make
// the lateral motion stiffest just above the blend: one 16 ms sub-step a
// frame still weaves the car as sixteen 1 ms ones do.
TEST(SingleTrackStep, LongSubStepsKeepStiffTyresRight)
{
    for (const double speed : {1.1, 2.0, 4.0})
    {
        double most[2] = {0, 0};
        const double sub_steps[2] = {0.016, 0.001};
        for (int i = 0; i < 2; ++i)
        {
            single_track_parameters p = racer();
            p.front_tyre = p.rear_tyre = {10, 1.5, 1.0, 0};
            p.servo_time_constant_s = 0;
            p.servo_rate_rad_s = 3.2;
            p.sub_step_s = sub_steps[i];
            single_track_state s;
            s.forward_speed_mps = speed;
            for (int k = 0; k < 600; ++k)
            {
                const double throttle = 0.2 + 2 * (speed - s.forward_speed_mps);
                single_track_step(p, s, throttle, 0.5 * std::sin(2.7 * k * 0.016), 0.016);
                most[i] = std::max(most[i], std::fabs(s.yaw_rate_rps));
            }
        }
        EXPECT_NEAR(most[0], most[1], 0.02 * most[1]) << speed << " m/s";
    }
}
}  // namespace
