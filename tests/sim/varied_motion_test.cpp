#include "sim/varied_motion.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using irr::f32;
using irr::u32;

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

bool same_bits(f32 a, f32 b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void expect_same_state(const motion_state& a, const motion_state& b, const char* what)
{
    EXPECT_TRUE(same_bits(a.speed, b.speed)) << what;
    EXPECT_TRUE(same_bits(a.acceleration, b.acceleration)) << what;
    EXPECT_TRUE(same_bits(a.yaw_rate, b.yaw_rate)) << what;
    EXPECT_TRUE(same_bits(a.heading_degrees, b.heading_degrees)) << what;
    EXPECT_TRUE(same_bits(a.x, b.x)) << what;
    EXPECT_TRUE(same_bits(a.z, b.z)) << what;
    EXPECT_EQ(a.last_update_ms, b.last_update_ms) << what;
}

TEST(VariedMotion, TheModelsDynamicsStepAsTheModelBitForBit)
{
    const car_dynamics model;
    for (f32 throttle : {-1.f, -0.5f, 0.f, 0.1875f, 0.5f, 1.f})
        for (f32 steering : {-1.f, -0.3f, 0.f, 0.2f, 0.77f, 1.f})
            for (f32 speed : {0.f, 0.5f, 100.f, 3000.f, 12580.f})
                for (u32 dt : {1u, 16u, 100u, 1000u})
                {
                    motion_state a = moving(throttle, steering, speed);
                    motion_state b = a;
                    motion_step(a, dt);
                    motion_step(b, dt, model);
                    expect_same_state(a, b, "one step");
                }

    // And along a whole drive with changing commands.
    motion_state a = moving(0.f, 0.f, 0.f);
    motion_state b = a;
    for (u32 k = 1; k <= 3000; ++k)
    {
        a.throttle = b.throttle = static_cast<f32>((k * 37) % 200) / 100.f - 1.f;
        a.steering = b.steering = static_cast<f32>((k * 53) % 200) / 100.f - 1.f;
        motion_step(a, 16 * k);
        motion_step(b, 16 * k, model);
    }
    expect_same_state(a, b, "3000 steps");
}

TEST(VariedMotion, TheDrawnDragFactorScalesBothTerms)
{
    car_variation v;
    EXPECT_EQ(dynamics_of(v).linear_drag, 0.2f);
    EXPECT_EQ(dynamics_of(v).cubic_drag, 2.f);
    v.drag_factor = 2.f;
    EXPECT_EQ(dynamics_of(v).linear_drag, 0.4f);
    EXPECT_EQ(dynamics_of(v).cubic_drag, 4.f);
}

// One step of 16 ms from a state, with the model's dynamics changed by edit.
template <class Edit>
motion_state step_with(motion_state s, Edit edit)
{
    car_dynamics d;
    edit(d);
    motion_step(s, 16, d);
    return s;
}

TEST(VariedMotion, EachConstantChangesWhatItShould)
{
    // Drive gain: the acceleration per unit throttle.
    {
        const motion_state s = moving(0.5f, 0.f, 1000.f);
        const f32 a8 = step_with(s, [](car_dynamics&) {}).acceleration;
        const f32 a10 = step_with(s, [](car_dynamics& d) { d.drive_gain = 10000.f; }).acceleration;
        EXPECT_NEAR(a10 - a8, 1000.f, 1e-3f);
    }
    // Rolling resistance: all a coasting car feels besides the cubic drag.
    {
        const motion_state s = moving(0.f, 0.f, 1000.f);
        EXPECT_EQ(step_with(s, [](car_dynamics& d) { d.rolling_resistance = 0.f; }).acceleration, -2.f);
        EXPECT_EQ(step_with(s, [](car_dynamics& d) { d.rolling_resistance = 900.f; }).acceleration, -902.f);
    }
    // Drag: its linear term only while driving, its cubic term always.
    {
        const motion_state s = moving(1.f, 0.f, 5000.f);
        const f32 a = step_with(s, [](car_dynamics&) {}).acceleration;
        const f32 doubled = step_with(s,
                                      [](car_dynamics& d)
                                      {
                                          d.linear_drag = 0.4f;
                                          d.cubic_drag = 4.f;
                                      })
                                .acceleration;
        EXPECT_NEAR(a - doubled, 0.2f * 5000.f + 2.f * 125.f, 1e-2f);
    }
    // Grip: at full lock the path radius is turn_radius_per_speed * v + turn_radius_base.
    for (const f32 per_speed : {0.2f, 0.3f})
        for (const f32 base : {350.f, 500.f})
        {
            const motion_state after = step_with(moving(0.f, 1.f, 3000.f),
                                                 [&](car_dynamics& d)
                                                 {
                                                     d.turn_radius_per_speed = per_speed;
                                                     d.turn_radius_base = base;
                                                 });
            EXPECT_NEAR(after.speed / after.yaw_rate, per_speed * after.speed + base, 1e-2f);
        }
    // Steering gain: twice the gain at half lock is full lock; beyond full
    // lock the servo stops there.
    {
        const f32 full = step_with(moving(0.f, 1.f, 3000.f), [](car_dynamics&) {}).yaw_rate;
        EXPECT_EQ(
            step_with(moving(0.f, 0.5f, 3000.f), [](car_dynamics& d) { d.steering_gain = 2.f; }).yaw_rate,
            full);
        EXPECT_EQ(
            step_with(moving(0.f, 0.8f, 3000.f), [](car_dynamics& d) { d.steering_gain = 2.f; }).yaw_rate,
            full);
    }
    // Steering offset: a centred command turns as the offset would.
    {
        const f32 trimmed =
            step_with(moving(0.f, 0.f, 3000.f), [](car_dynamics& d) { d.steering_offset = 0.1f; }).yaw_rate;
        EXPECT_GT(trimmed, 0.f);  // to the right
        EXPECT_EQ(trimmed, step_with(moving(0.f, 0.1f, 3000.f), [](car_dynamics&) {}).yaw_rate);
        EXPECT_EQ(
            step_with(moving(0.f, 1.f, 3000.f), [](car_dynamics& d) { d.steering_offset = 0.1f; }).yaw_rate,
            step_with(moving(0.f, 1.f, 3000.f), [](car_dynamics&) {}).yaw_rate);
    }
}
}  // namespace
