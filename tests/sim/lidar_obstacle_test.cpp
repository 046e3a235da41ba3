#include "sim/lidar_obstacle.h"

#include <gtest/gtest.h>

#include <cmath>

using irr::core::vector3df;

namespace
{
// A box 230 x 36 x 90 mm centred at (cx, 25, cz), turned by yaw degrees
// about Y, as a car's body node there makes it.
lidar_obstacle body_at(float cx, float cz, float yaw)
{
    irr::core::matrix4 m;
    m.setRotationDegrees(vector3df(0, yaw, 180));
    m.setTranslation(vector3df(cx, 25, cz));
    return body_obstacle(m);
}

TEST(LidarObstacle, TheBodyBoxFollowsTheBodyNode)
{
    const lidar_obstacle box = body_at(1000, -2000, 0);
    EXPECT_EQ(box.centre[0], 1000);
    EXPECT_EQ(box.centre[1], 25);
    EXPECT_EQ(box.centre[2], -2000);
    EXPECT_EQ(box.half[0], 115);
    EXPECT_EQ(box.half[1], 18);
    EXPECT_EQ(box.half[2], 45);
    // Rolled 180 degrees: forward is -X, down +Y; the right stays +Z.
    EXPECT_NEAR(box.axis[0][0], -1, 1e-6);
    EXPECT_NEAR(box.axis[1][1], -1, 1e-6);
    EXPECT_NEAR(box.axis[2][2], 1, 1e-6);
}

// Beams 35 mm above the floor along -X from x = 0, against one box.
struct beam_case
{
    const char* what;
    float cx, cz, yaw;  // the box
    float beam_z;       // where the beam runs
    float range;        // mm; < 0: it misses
};

TEST(LidarObstacle, BeamsMeetTheNearestFace)
{
    const beam_case cases[] = {
        {"straight at its rear", -1000, 0, 0, 0, 885},
        {"at its edge", -1000, 0, 0, 45, 885},
        {"past its side", -1000, 0, 0, 45.5f, -1},
        {"turned across", -1000, 0, 90, 0, 955},
        {"turned across, near its end", -1000, 0, 90, 114, 955},
        {"beyond the beam's end", -6200, 0, 0, 0, -1},
        {"its rear just short of the beam's end", -6114, 0, 0, 0, 5999},
        {"behind the lidar", 1000, 0, 0, 0, -1},
    };
    for (const beam_case& c : cases)
    {
        const std::vector<lidar_obstacle> boxes = {body_at(c.cx, c.cz, c.yaw)};
        const float range =
            nearest_obstacle_range(vector3df(0, 35, c.beam_z), vector3df(-6000, 35, c.beam_z), boxes);
        if (c.range < 0)
            EXPECT_LT(range, 0.f) << c.what;
        else
            EXPECT_NEAR(range, c.range, 1e-3) << c.what;
    }
}

TEST(LidarObstacle, ABeamAboveTheBodyMissesIt)
{
    // The body reaches 43 mm above the floor.
    const std::vector<lidar_obstacle> boxes = {body_at(-1000, 0, 0)};
    EXPECT_GE(nearest_obstacle_range(vector3df(0, 43, 0), vector3df(-6000, 43, 0), boxes), 0.f);
    EXPECT_LT(nearest_obstacle_range(vector3df(0, 44, 0), vector3df(-6000, 44, 0), boxes), 0.f);
}

TEST(LidarObstacle, TheNearestOfSeveralAndAStartInside)
{
    const std::vector<lidar_obstacle> boxes = {body_at(-3000, 0, 0), body_at(-1000, 0, 0),
                                               body_at(-2000, 0, 0)};
    EXPECT_NEAR(nearest_obstacle_range(vector3df(0, 35, 0), vector3df(-6000, 35, 0), boxes), 885, 1e-3);
    // A slanted beam: the hit's distance is along the beam.
    const float slant =
        nearest_obstacle_range(vector3df(0, 35, -885), vector3df(-6000, 35, 6000 - 885), boxes);
    EXPECT_NEAR(slant, 885 * std::sqrt(2.0), 1e-2);
    EXPECT_EQ(nearest_obstacle_range(vector3df(-1000, 35, 0), vector3df(-7000, 35, 0), boxes), 0.f);
    EXPECT_LT(nearest_obstacle_range(vector3df(0, 35, 0), vector3df(-6000, 35, 0), {}), 0.f);
}
}  // namespace
