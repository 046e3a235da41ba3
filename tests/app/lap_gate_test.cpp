#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/lap_gate.h"
#include "sim/Crobot_animator.h"
#include "tests/support/headless_app.h"

using namespace irr;

namespace
{
TEST(LapGateBox, InclusiveEdgesAndNaNOutside)
{
    const core::aabbox3df box(core::vector3df(0, 0, 0), core::vector3df(10, 20, 30));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(inside_gate_box(box, {0, 0, 0}));
    EXPECT_TRUE(inside_gate_box(box, {10, 20, 30}));
    EXPECT_TRUE(inside_gate_box(box, {5, 5, 5}));
    EXPECT_FALSE(inside_gate_box(box, {10.001f, 5, 5}));
    EXPECT_FALSE(inside_gate_box(box, {5, -0.001f, 5}));
    EXPECT_FALSE(inside_gate_box(box, {5, 5, 30.01f}));
    EXPECT_FALSE(inside_gate_box(box, {nan, 5, 5}));
    EXPECT_FALSE(inside_gate_box(box, {5, nan, 5}));
    EXPECT_FALSE(inside_gate_box(box, {5, 5, nan}));
}

TEST(LapGateHoldOff, StrictlyMoreThanOneSecondInWrappingMilliseconds)
{
    EXPECT_FALSE(gate_entry_accepted(0, 1000));
    EXPECT_TRUE(gate_entry_accepted(0, 1001));
    EXPECT_FALSE(gate_entry_accepted(5000, 6000));
    EXPECT_TRUE(gate_entry_accepted(5000, 6001));
    // last + 1000 wraps past 2^32: compared as u32, as the timer counts.
    EXPECT_TRUE(gate_entry_accepted(0xFFFFFF00u, 1000));
}

// The real track with the car placed by hand: inside the arch's box or at
// the start pose, outside it.
class LapGate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(headless.start_quietly());
        app = headless.app.get();
        ASSERT_NE(app->lap_gate_node, nullptr);
        app->lap_gate_node->updateAbsolutePosition();
        inside = app->lap_gate_node->getTransformedBoundingBox().getCenter();
        inside.Y = 25.f;
    }

    void place(const core::vector3df& p)
    {
        app->body_node->setPosition(p);
        app->body_node->updateAbsolutePosition();
    }

    // Places the car, runs the gate test, returns what it printed.
    std::string at(u32 now, bool in_box)
    {
        place(in_box ? inside : outside);
        ::testing::internal::CaptureStdout();
        app->check_lap_gate(now);
        return ::testing::internal::GetCapturedStdout();
    }

    Cheadless_app headless;
    Capp* app = nullptr;
    core::vector3df inside;
    const core::vector3df outside{8600, 25, -5000};
};

TEST_F(LapGate, FirstEntryOnlyStartsTimingThenLapsArePrinted)
{
    EXPECT_EQ(at(900, false), "");
    EXPECT_EQ(at(1000, true), "") << "an entry at 1000 ms or less after start is refused";
    EXPECT_TRUE(app->first_crossing);
    EXPECT_EQ(at(1001, true), "");
    EXPECT_FALSE(app->first_crossing);
    EXPECT_EQ(app->lap_count, 0u);
    EXPECT_EQ(app->last_crossing_ms, 1001u);

    EXPECT_EQ(at(5000, false), "");
    EXPECT_EQ(at(14251, true), "#1 13.25 (13.25)\n");
    EXPECT_EQ(at(14300, false), "");
    EXPECT_EQ(at(26751, true), "#2 12.5 (12.5)\n");
    EXPECT_EQ(app->lap_count, 2u);
    ASSERT_EQ(app->lap_times.size(), 2u);
    EXPECT_FLOAT_EQ(app->lap_times[0], 13.25f);
    EXPECT_FLOAT_EQ(app->lap_times[1], 12.5f);
}

TEST_F(LapGate, HoldOffIsStrictAndStandingInTheBoxCountsOnce)
{
    at(2000, true);  // timing starts
    at(2100, false);
    EXPECT_EQ(at(3000, true), "") << "exactly 1000 ms after the last entry";
    EXPECT_FALSE(app->in_gate);
    EXPECT_EQ(at(3001, true), "#1 1.001 (1.001)\n") << "the entry is taken in a later frame while inside";
    EXPECT_EQ(at(9000, true), "") << "standing in the box";
    EXPECT_EQ(at(20000, true), "");
    EXPECT_EQ(app->lap_count, 1u);
}

TEST_F(LapGate, ReentryWithinHoldOffIsTakenInTheFirstFramePastIt)
{
    at(2000, true);
    at(2200, false);
    EXPECT_EQ(at(2400, true), "");
    EXPECT_EQ(at(2984, true), "");
    EXPECT_EQ(at(3000, true), "");
    EXPECT_EQ(at(3016, true), "#1 1.016 (1.016)\n");
}

TEST_F(LapGate, EqualLapKeepsBestAndSlowerLapKeepsBest)
{
    at(2000, true);
    at(2100, false);
    at(12000, true);  // 10 s
    at(12100, false);
    EXPECT_EQ(at(22000, true), "#2 10 (10)\n");
    at(22100, false);
    EXPECT_EQ(at(33000, true), "#3 11 (10)\n");
    EXPECT_FLOAT_EQ(app->best_lap_seconds, 10.f);
}

TEST_F(LapGate, ResetWhileInTheBoxRestartsCountingAndHoldOff)
{
    at(2000, true);
    at(2100, false);
    at(12000, true);
    ASSERT_EQ(app->lap_count, 1u);
    app->robot_animator->speed = 3000.f;
    app->autopilot_active = true;

    app->device->getTimer()->setTime(12500);
    app->reset_race();
    EXPECT_TRUE(app->first_crossing);
    EXPECT_EQ(app->last_crossing_ms, 12500u);
    EXPECT_EQ(app->lap_count, 0u);
    EXPECT_EQ(app->lap_times.size(), 0u);
    EXPECT_EQ(app->best_lap_seconds, 0.f);
    EXPECT_EQ(app->robot_animator->speed, 0.f);
    EXPECT_FALSE(app->autopilot_active);
    EXPECT_TRUE(app->in_gate) << "left as it was";
    EXPECT_EQ(app->body_node->getPosition(), core::vector3df(8600, 25, -5000));
    EXPECT_EQ(app->body_node->getRotation(), core::vector3df(0, 0, 180));

    at(13000, false);
    EXPECT_EQ(at(13500, true), "") << "within 1000 ms of the reset";
    EXPECT_EQ(at(13501, true), "") << "only starts the timing";
    EXPECT_FALSE(app->first_crossing);
    EXPECT_EQ(app->lap_count, 0u);
}

TEST(LapGateWithoutArch, NoLapIsEverTimed)
{
    Cheadless_app headless;
    ASSERT_TRUE(headless.start_quietly());
    Capp& app = *headless.app;
    app.lap_gate_node->remove();
    app.lap_gate_node = nullptr;
    for (u32 t = 2000; t < 40000; t += 5000)
        app.check_lap_gate(t);
    EXPECT_TRUE(app.first_crossing);
    EXPECT_EQ(app.lap_count, 0u);
}
}  // namespace
