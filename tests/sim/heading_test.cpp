#include "sim/heading.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const double pi = 3.14159265358979323846;

TEST(Heading, DirectionIsTheHeadingFromPlusXWrapped)
{
    const struct
    {
        double heading, direction;
    } cases[] = {
        {0, 180},                     // the start faces -X
        {-90, 90},                    // a right turn from the start: towards +Z
        {90, -90},                    // a left turn: towards -Z
        {180, 0},                     // turned round: towards +X
        {-180, 0},     {-360, 180},   // a whole turn: as at the start, never -180
        {360, 180},    {-1083, 177},  // three laps of right turns, and three degrees more
        {-0.5, 179.5}, {0.5, -179.5}, {7200.25, -179.75},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(direction_degrees(c.heading), c.direction) << c.heading;
}

TEST(Heading, DirectionIsTheAngleOfTheWayTheCarFaces)
{
    // A heading h faces (-cos h, -sin h) in (x, z): its direction is that
    // vector's angle from +X, as atan2 gives it.
    for (double h = -2000; h <= 2000; h += 7.3)
    {
        const double r = h * pi / 180;
        const double faced = std::atan2(-std::sin(r), -std::cos(r)) * 180 / pi;
        const double d = direction_degrees(h);
        EXPECT_GT(d, -180.0);
        EXPECT_LE(d, 180.0);
        // Equal as angles (one of them may sit at 180 and the other at -180).
        EXPECT_NEAR(std::remainder(d - faced, 360.0), 0.0, 1e-9) << h;
    }
}
}  // namespace
