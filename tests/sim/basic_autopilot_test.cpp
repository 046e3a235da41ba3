/*
 * Feeds single sensor readings to the basic autopilot and checks the steering and throttle it
 * writes to a two-element array. A table drives the parameterised test, one row per rule or
 * boundary of the control law. Two further tests show that the remaining input fields have no
 * influence and that the input record keeps its binary layout.
 */
#include "sim/Cbasic_autopilot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

namespace
{

using irr::f32;

// One row: ranges in mm and speed in mm/s go in, steering and throttle are expected back. The
// turning rows fit a target speed of 6650 - 3000 * |steering|, so 0.2 gives 6050 and full lock
// gives 3650, while going straight aims at 6500.
struct autopilot_case
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    f32 left, right, speed;
    f32 steering, throttle;
};

// Throttle = (target speed - speed) * 0.005, so each case's speed is chosen
// to make the target speed visible in the throttle.
const autopilot_case cases[] = {
    // name                            left     right    speed    steering throttle
    {"right_has_more_room", 2000.f, 2100.f, 6000.f, 0.2f, 0.25f},               // target 6050
    {"no_left_echo_counts_as_range", 0.f, 3000.f, 3600.f, -1.f, 0.25f},         // d = -3000
    {"no_echo_at_all_turns_left", 0.f, 0.f, 3600.f, -1.f, 0.25f},               // first test wins
    {"no_right_echo", 5800.f, 0.f, 5400.f, 0.4f, 0.25f},                        // d = 200, target 5450
    {"right_500_mm_is_exactly_full_lock", 1000.f, 1500.f, 3600.f, 1.f, 0.25f},  // c = 1, target 3650
    {"left_500_mm_is_exactly_full_lock", 2500.f, 2000.f, 3600.f, -1.f, 0.25f},
    {"beyond_500_mm_saturates", 1000.f, 1600.f, 3500.f, 1.f, 0.75f},
    {"negative_left_goes_straight", -20.f, 1500.f, 6400.f, -0.f, 0.5f},  // negative zero
    {"negative_right_goes_straight", 1500.f, -20.f, 6400.f, -0.f, 0.5f},
    {"nan_left_goes_straight", std::numeric_limits<f32>::quiet_NaN(), 1500.f, 6400.f, -0.f, 0.5f},
    {"within_dead_band_cruises", 3000.f, 3020.f, 6400.f, 0.04f, 0.5f},  // not 6380
    {"standing_car_full_throttle", 2000.f, 2000.f, 0.f, -0.f, 1.f},     // 32.5 clamped
    {"fast_car_full_brake", 2000.f, 2000.f, 7000.f, -0.f, -1.f},        // -2.5 clamped
};

class BasicAutopilot : public ::testing::TestWithParam<autopilot_case>
{
};

TEST_P(BasicAutopilot, SteersAndSetsThrottle)
{
    const autopilot_case& c = GetParam();
    autopilot_input input{};
    input.left = c.left;
    input.right = c.right;
    input.speed = c.speed;
    // 99 is no expected output, so an element the pilot leaves unwritten fails the checks.
    f32 output[2] = {99.f, 99.f};

    Cbasic_autopilot pilot;
    pilot.compute(input, output);

    EXPECT_FLOAT_EQ(output[0], c.steering);
    // Full lock and straight ahead are exact values, not near misses.
    if (c.steering == 0.f || std::fabs(c.steering) == 1.f)
    {
        EXPECT_EQ(output[0], c.steering);
    }
    // 0 and -0 compare equal, so the sign bit needs its own check to pin the negative zero.
    EXPECT_EQ(std::signbit(output[0]), std::signbit(c.steering));
    EXPECT_FLOAT_EQ(output[1], c.throttle);
}

INSTANTIATE_TEST_SUITE_P(Cases, BasicAutopilot, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<autopilot_case>& info)
                         { return std::string(info.param.name); });

TEST(BasicAutopilotFields, IgnoresEverythingButLeftRightAndSpeed)
{
    autopilot_input plain{};
    plain.left = 1800.f;
    plain.right = 2300.f;
    plain.speed = 4000.f;
    // Copies the three fields that count, so the two inputs differ only in those set below.
    autopilot_input busy = plain;
    busy.restart = 1;
    busy.time_ms = 123456;
    busy.front = 300.f;
    busy.top = 900.f;
    busy.user_steering = -1.f;
    busy.user_throttle = 1.f;

    Cbasic_autopilot pilot;
    f32 a[2] = {0.f, 0.f};
    f32 b[2] = {0.f, 0.f};
    pilot.compute(plain, a);
    pilot.compute(busy, b);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
}

TEST(BasicAutopilotFields, InputRecordKeepsItsLayout)
{
    // Nine fields of four bytes without padding. Reordering or resizing a field would still
    // compile, but it changes one of these numbers.
    EXPECT_EQ(sizeof(autopilot_input), 36u);
    EXPECT_EQ(offsetof(autopilot_input, restart), 0u);
    EXPECT_EQ(offsetof(autopilot_input, time_ms), 4u);
    EXPECT_EQ(offsetof(autopilot_input, left), 8u);
    EXPECT_EQ(offsetof(autopilot_input, right), 12u);
    EXPECT_EQ(offsetof(autopilot_input, front), 16u);
    EXPECT_EQ(offsetof(autopilot_input, top), 20u);
    EXPECT_EQ(offsetof(autopilot_input, speed), 24u);
    EXPECT_EQ(offsetof(autopilot_input, user_steering), 28u);
    EXPECT_EQ(offsetof(autopilot_input, user_throttle), 32u);
}

}  // namespace
