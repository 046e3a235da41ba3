/*
 * Checks the car's motion step, which turns throttle, steering and elapsed time into acceleration,
 * speed, yaw rate, heading and position. Most tests build a state with moving(), take one step and
 * compare with values worked out by hand; others look at rest, clamping, a zero time step and
 * timer wrap-around. The last test runs several steps beside a separate long double model. Units
 * are mm, seconds for rates, degrees for the heading and radians per second for the yaw rate.
 */
#include "sim/motion_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using irr::f32;
using irr::u32;

// Builds a state at a pose with nonzero heading, x and z, so that unwanted changes show. The last
// update time keeps its default of 0, so the time given to the first step is also its length.
motion_state moving(f32 throttle, f32 steering, f32 speed)
{
    motion_state s;
    s.throttle = throttle;
    s.steering = steering;
    s.speed = speed;
    s.heading_degrees = 30.f;
    s.x = 8600.f;
    s.z = -5000.f;
    return s;
}

// The car must not move: speed, heading and position as before the step.
void expect_standing_still(const motion_state& after, const motion_state& before)
{
    // These comparisons are exact on purpose: a car at rest must not creep by even a rounding
    // error.
    EXPECT_EQ(after.speed, 0.f);
    EXPECT_EQ(after.yaw_rate, 0.f);
    EXPECT_EQ(after.heading_degrees, before.heading_degrees);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.z, before.z);
}

TEST(MotionStep, FullBrakeAtRestNeitherReversesNorTurns)
{
    motion_state s = moving(-1.f, 1.f, 0.f);
    const motion_state before = s;
    motion_step(s, 100);
    // At rest the brake contributes nothing. If it did, this would be -8000 - 1500 = -9500.
    EXPECT_EQ(s.acceleration, -1500.f);
    expect_standing_still(s, before);
    EXPECT_EQ(s.last_update_ms, 100u);
}

TEST(MotionStep, ThrottleMustExceedRollingResistanceToStart)
{
    // 0.1875 * 8000 mm/s^2 balances the 1500 mm/s^2 rolling resistance exactly.
    motion_state s = moving(0.1875f, 0.f, 0.f);
    const motion_state before = s;
    motion_step(s, 1000);
    EXPECT_EQ(s.acceleration, 0.f);
    expect_standing_still(s, before);

    s = moving(0.1f, 0.f, 0.f);
    motion_step(s, 1000);
    // 0.1 * 8000 - 1500 = -700. The negative value is reported, but it must not push the car
    // backwards.
    EXPECT_EQ(s.acceleration, -700.f);
    EXPECT_EQ(s.speed, 0.f);

    // The next f32 above the balance point is already enough to set the car moving.
    s = moving(std::nextafter(0.1875f, 1.f), 0.f, 0.f);
    motion_step(s, 1000);
    EXPECT_GT(s.acceleration, 0.f);
    EXPECT_GT(s.speed, 0.f);
}

TEST(MotionStep, FullThrottleAcceleratesFromRestAndSettlesAtTerminalSpeed)
{
    motion_state s = moving(1.f, 0.f, 0.f);
    motion_step(s, 10);
    // 8000 - 1500 = 6500 without drag at rest, and 10 ms of it give 65 mm/s.
    EXPECT_EQ(s.acceleration, 6500.f);
    EXPECT_EQ(s.speed, 65.f);

    for (u32 t = 20; t <= 30000; t += 10)
        motion_step(s, t);

    // Terminal speed: root of 6500 - 0.2 v - 2 (v / 1000)^3, by bisection.
    long double lo = 0.L, hi = 20000.L;
    // The net acceleration falls as v grows, so a positive value means the root lies above v and
    // lo moves up. 200 halvings narrow the interval to the limit of the type.
    for (int i = 0; i < 200; ++i)
    {
        const long double v = (lo + hi) / 2.L;
        const long double w = v / 1000.L;
        (6500.L - 0.2L * v - 2.L * w * w * w > 0.L ? lo : hi) = v;
    }
    EXPECT_NEAR(static_cast<double>(lo), 12582., 1.);
    EXPECT_NEAR(s.speed, static_cast<double>(lo), 0.05);
    EXPECT_NEAR(s.acceleration, 0.f, 0.5f);
}

TEST(MotionStep, NoTurningOnTheSpot)
{
    // Braking to a stop within the step: the new speed is 0, so is the yaw rate.
    motion_state s = moving(-1.f, 1.f, 100.f);
    const motion_state before = s;
    motion_step(s, 100);
    // Here the brake does count, because the car is still rolling: about -9500, which over 100 ms
    // would take off 950 mm/s and so stops at 0.
    EXPECT_LT(s.acceleration, -9000.f);
    expect_standing_still(s, before);

    // Full lock with no throttle while standing.
    s = moving(0.f, -1.f, 0.f);
    const motion_state standing = s;
    motion_step(s, 100);
    expect_standing_still(s, standing);
}

TEST(MotionStep, ZeroTimeStepRecomputesRatesButMovesNothing)
{
    motion_state s = moving(0.5f, 0.3f, 1000.f);
    s.last_update_ms = 500;
    // Stale rates that the step has to overwrite although no time has passed.
    s.acceleration = 123.f;
    s.yaw_rate = 4.f;
    const motion_state before = s;
    motion_step(s, 500);

    // 8000 * 0.5 - 1500 - 0.2 * 1000 - 2 * 1^3
    EXPECT_EQ(s.acceleration, 2298.f);
    // 0.027 is 0.3 cubed. The linear and cubic weights add up to 1, so full lock still gives
    // exactly 1.
    const f32 shape = 0.45f * 0.3f + 0.55f * 0.027f;
    // The divisor is the turning radius at full lock, 350 + 0.2 * 1000 = 550 mm.
    EXPECT_FLOAT_EQ(s.yaw_rate, shape * 1000.f / 550.f);
    EXPECT_EQ(s.speed, before.speed);
    EXPECT_EQ(s.heading_degrees, before.heading_degrees);
    EXPECT_EQ(s.x, before.x);
    EXPECT_EQ(s.z, before.z);
}

TEST(MotionStep, FullLockAtOneMetrePerSecondDrivesA550MmCircle)
{
    motion_state s = moving(0.f, 1.f, 1000.f);
    // The last update time is 0 too, so the speed stays at 1000 while the yaw rate is computed.
    motion_step(s, 0);
    EXPECT_FLOAT_EQ(s.yaw_rate, 1000.f / 550.f);
    EXPECT_NEAR(s.yaw_rate, 1.818f, 1e-3f);
    EXPECT_NEAR(s.speed / s.yaw_rate, 550.f, 1e-3f);

    s = moving(0.f, -1.f, 1000.f);
    motion_step(s, 0);
    EXPECT_FLOAT_EQ(s.yaw_rate, -1000.f / 550.f);
}

TEST(MotionStep, AccelerationIsKeptWhenTheSpeedClampsAtZero)
{
    motion_state s = moving(0.f, 0.f, 100.f);
    // One second at about -1500 would lead to -1400 mm/s. The speed is cut off at 0, the
    // acceleration is not adjusted to match.
    motion_step(s, 1000);
    // Rolling resistance plus the cubic drag of 0.1 m/s.
    EXPECT_FLOAT_EQ(s.acceleration, -1500.f - 2.f * 0.001f);
    EXPECT_EQ(s.speed, 0.f);
}

TEST(MotionStep, FirstStepAfterALongIdleWithZeroCommandsMovesNothing)
{
    motion_state s = moving(0.f, 0.f, 0.f);
    const motion_state before = s;
    motion_step(s, 123456);
    EXPECT_EQ(s.last_update_ms, 123456u);
    EXPECT_EQ(s.acceleration, -1500.f);
    expect_standing_still(s, before);
}

TEST(MotionStep, TimeStepSurvivesTimerWrapAround)
{
    motion_state s = moving(0.f, 0.f, 1000.f);
    s.heading_degrees = 0.f;
    // 256 ms before the 32-bit timer wraps. Unsigned subtraction gives 0x100 - 0xFFFFFF00 = 0x200,
    // so the step length stays right.
    s.last_update_ms = 0xFFFFFF00u;
    motion_step(s, 0x100u);  // 512 ms later
    EXPECT_EQ(s.last_update_ms, 0x100u);
    EXPECT_FLOAT_EQ(s.speed, 1000.f - 1502.f * 0.512f);
}

// Nose along -X at heading 0 and along -Z at heading 90 degrees (the body is
// rolled 180 degrees about Z); positive steering lowers the heading.
TEST(MotionStep, MovesAlongTheNewHeading)
{
    // 1 m/s coasting for 0.5 s: a = -1502, new speed 249, 124.5 mm travelled.
    motion_state s = moving(0.f, 0.f, 1000.f);
    s.heading_degrees = 0.f;
    motion_step(s, 500);
    EXPECT_EQ(s.speed, 249.f);
    // The position advances with the new speed, 249 * 0.5 = 124.5. The old speed would give 500
    // mm.
    EXPECT_EQ(s.x, 8600.f - 124.5f);
    EXPECT_EQ(s.z, -5000.f);

    s = moving(0.f, 0.f, 1000.f);
    s.heading_degrees = 90.f;
    motion_step(s, 500);
    // The cosine of 90 degrees is not exactly 0 in floating point, so X needs a tolerance.
    EXPECT_NEAR(s.x, 8600.f, 1e-3f);
    EXPECT_EQ(s.z, -5000.f - 124.5f);

    s = moving(0.6f, 0.4f, 2000.f);
    motion_step(s, 20);
    EXPECT_LT(s.heading_degrees, 30.f);
}

// An independent long-double integration of the same model.
struct reference_car
{
    long double speed, heading_degrees, x, z;

    // The order is part of the model: speed first, then the heading from the new speed, then the
    // position from both. dt is in seconds.
    void step(long double throttle, long double steering, long double dt)
    {
        const long double w = speed / 1000.L;
        const long double drag = 2.L * w * w * w;
        long double a;
        // The brake works only while the car rolls, and the 0.2 * speed term applies only under
        // throttle. Coasting, or braking at rest, leaves rolling resistance and cubic drag.
        if (speed > 0.L && throttle < 0.L)
            a = 8000.L * throttle - 1500.L - drag;
        else if (throttle > 0.L)
            a = 8000.L * throttle - 1500.L - 0.2L * speed - drag;
        else
            a = -1500.L - drag;
        speed = std::max(0.L, speed + a * dt);
        const long double k = speed / (0.2L * speed + 350.L);
        const long double yaw = (0.45L * steering + 0.55L * steering * steering * steering) * k;
        const long double pi = 3.141592653589793238462643383279502884L;
        heading_degrees -= yaw * dt * 180.L / pi;
        const long double h = heading_degrees * pi / 180.L;
        x -= std::cos(h) * speed * dt;
        z -= std::sin(h) * speed * dt;
    }
};

TEST(MotionStep, SeveralStepsMatchAnIndependentLongDoubleIntegration)
{
    struct command
    {
        f32 throttle, steering;
        u32 time_ms;
    };
    // Times are absolute, giving steps of 20, 16, 17, 17, 50 and 17 ms. The rows cover throttle,
    // braking, coasting and full lock to both sides.
    const command commands[] = {
        {0.6f, 0.4f, 1020}, {0.6f, 0.4f, 1036}, {1.f, 0.7f, 1053},
        {-0.5f, 1.f, 1070}, {0.f, 0.25f, 1120}, {0.3f, -1.f, 1137},
    };
    motion_state s = moving(0.f, 0.f, 3000.f);
    s.last_update_ms = 1000;
    reference_car ref{3000.L, 30.L, 8600.L, -5000.L};
    u32 previous = s.last_update_ms;
    for (const command& c : commands)
    {
        s.throttle = c.throttle;
        s.steering = c.steering;
        motion_step(s, c.time_ms);
        // Needs the previous row's time, so previous is updated only afterwards.
        ref.step(c.throttle, c.steering, (c.time_ms - previous) / 1000.L);
        previous = c.time_ms;

        SCOPED_TRACE(c.time_ms);
        EXPECT_NEAR(s.speed, static_cast<double>(ref.speed), 1e-3);
        EXPECT_NEAR(s.heading_degrees, static_cast<double>(ref.heading_degrees), 1e-4);
        EXPECT_NEAR(s.x, static_cast<double>(ref.x), 1e-2);
        EXPECT_NEAR(s.z, static_cast<double>(ref.z), 1e-2);
    }
    // The car really went somewhere and turned.
    EXPECT_LT(s.x, 8600.f - 200.f);
    // Guards against a comparison that passes because neither model moved.
    EXPECT_GT(std::fabs(s.heading_degrees - 30.f), 1.f);
}

}  // namespace
