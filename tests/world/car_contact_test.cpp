#include "world/car_contact.h"

#include <gtest/gtest.h>

#include <cmath>

using car_contact::footprint;

namespace
{
// A 248 x 180 mm outline centred at (x, z), its length along a heading of
// yaw degrees from +X, corners in order around it.
footprint car_at(double x, double z, double yaw = 0)
{
    const double c = std::cos(yaw * M_PI / 180), s = std::sin(yaw * M_PI / 180);
    const double l = 124, w = 90;
    const double body[4][2] = {{l, w}, {l, -w}, {-l, -w}, {-l, w}};
    footprint f;
    for (int k = 0; k < 4; ++k)
        f[k] = {x + c * body[k][0] - s * body[k][1], z + s * body[k][0] + c * body[k][1]};
    return f;
}

TEST(CarContact, OutlinesAtOnePose)
{
    EXPECT_TRUE(car_contact::touch(car_at(0, 0), car_at(200, 0)));
    EXPECT_TRUE(car_contact::touch(car_at(0, 0), car_at(248, 0)));  // touching counts
    EXPECT_FALSE(car_contact::touch(car_at(0, 0), car_at(248.01, 0)));
    EXPECT_FALSE(car_contact::touch(car_at(0, 0), car_at(0, 181)));
    // Turned 45 degrees, the corner reaches 151.3 mm ahead of its centre.
    EXPECT_TRUE(car_contact::touch(car_at(0, 0), car_at(124 + 150, 0, 45)));
    EXPECT_FALSE(car_contact::touch(car_at(0, 0), car_at(124 + 153, 0, 45)));
    footprint broken = car_at(0, 0);
    broken[2].x = NAN;
    EXPECT_FALSE(car_contact::touch(broken, car_at(0, 0)));
    EXPECT_DOUBLE_EQ(car_contact::clearance(car_at(0, 0), car_at(300, 0)), 52);
    EXPECT_DOUBLE_EQ(car_contact::clearance(car_at(0, 0), car_at(200, 0)), 0);
}

// Both cars move at once between two frames.
struct way_case
{
    const char* what;
    footprint a0, a1, b0, b1;
    bool touch;
};

TEST(CarContact, WaysBetweenTwoFrames)
{
    const way_case cases[] = {
        {"both stand apart", car_at(0, 0), car_at(0, 0), car_at(300, 0), car_at(300, 0), false},
        {"rear-end: the one behind is faster", car_at(0, 0), car_at(300, 0), car_at(350, 0), car_at(400, 0),
         true},
        {"following closely at the same speed", car_at(0, 0), car_at(200, 0), car_at(250, 0), car_at(450, 0),
         false},
        {"side by side, 5 mm apart", car_at(0, 0), car_at(200, 0), car_at(0, 185), car_at(300, 185), false},
        {"head-on, through each other within the frame", car_at(0, 0), car_at(400, 0), car_at(500, 0),
         car_at(100, 0), true},
        // Their ways cross, but a has gone by when b arrives: the hulls of
        // the whole ways overlap, the cars never do.
        {"crossing at different times", car_at(-400, 0), car_at(400, 0), car_at(0, -700, 90),
         car_at(0, -150, 90), false},
        {"crossing at the same time", car_at(-400, 0), car_at(400, 0), car_at(0, -700, 90),
         car_at(0, 100, 90), true},
        {"spinning into a car beside", car_at(0, 0), car_at(0, 0, 90), car_at(0, 200), car_at(0, 200), true},
        {"spinning clear of it", car_at(0, 0), car_at(0, 0, 90), car_at(0, 320), car_at(0, 320), false},
    };
    for (const way_case& c : cases)
    {
        EXPECT_EQ(car_contact::touch_between(c.a0, c.a1, c.b0, c.b1), c.touch) << c.what;
        EXPECT_EQ(car_contact::touch_between(c.b0, c.b1, c.a0, c.a1), c.touch) << c.what << ", swapped";
    }
}
}  // namespace
