#include "display/Ctop_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/Capp.h"
#include "tests/support/headless_app.h"
#include "world/wall_contact_from_engine.h"

using namespace irr;

namespace
{
// The car's frame as the engine places its nodes: the body rolled 180
// degrees about Z, turned by the heading about Y.
TEST(TopView, TheCarsFrameIsTheEnginesAtEveryHeading)
{
    for (double heading : {0.0, 30.0, -90.0, 135.5, -400.0})
    {
        core::matrix4 body;
        body.setRotationDegrees(core::vector3df(0, static_cast<f32>(heading), 180));
        body.setTranslation(core::vector3df(5000, 25, -3000));
        const Cwall_contact::footprint corners = car_footprint(body);
        const double body_frame[4][2] = {{124, 90}, {124, -90}, {-124, -90}, {-124, 90}};
        for (int k = 0; k < 4; ++k)
        {
            const Cwall_contact::point p =
                car_to_world(5000, -3000, heading, body_frame[k][0], body_frame[k][1]);
            EXPECT_NEAR(p.x, corners[k].x, 1e-3) << heading << " corner " << k;
            EXPECT_NEAR(p.z, corners[k].z, 1e-3) << heading << " corner " << k;
        }
    }
}

TEST(TopView, TheLidarsSitAndLookWhereTheApplicationBuiltThem)
{
    Cheadless_app headless;
    ASSERT_TRUE(headless.start_quietly());
    Capp& app = *headless.app;
    const double heading = -37;
    app.body_node->setPosition(core::vector3df(4000, 25, -2000));
    app.body_node->setRotation(core::vector3df(0, static_cast<f32>(heading), 180));
    app.body_node->updateAbsolutePosition();
    scene::ISceneNode* const nodes[4] = {app.lidar_left_node, app.lidar_right_node, app.lidar_front_node,
                                         app.lidar_top_node};
    for (int i = 0; i < 4; ++i)
    {
        nodes[i]->updateAbsolutePosition();
        const core::matrix4& m = nodes[i]->getAbsoluteTransformation();
        core::vector3df origin(0, 0, 0), ahead(1000, 0, 0);
        m.transformVect(origin);
        m.transformVect(ahead);
        const top_view_lidar& lidar = top_view_lidars[i];
        const Cwall_contact::point at = car_to_world(4000, -2000, heading, lidar.forward_mm, lidar.right_mm);
        EXPECT_NEAR(at.x, origin.X, 1e-2) << i;
        EXPECT_NEAR(at.z, origin.Z, 1e-2) << i;
        const double yaw = lidar.yaw_right_degrees * 3.14159265358979 / 180;
        const Cwall_contact::point to =
            car_to_world(4000, -2000, heading, lidar.forward_mm + 1000 * lidar.along_floor * std::cos(yaw),
                         lidar.right_mm + 1000 * lidar.along_floor * std::sin(yaw));
        EXPECT_NEAR(to.x, ahead.X, 0.5) << i;
        EXPECT_NEAR(to.z, ahead.Z, 0.5) << i;
    }
}

// A square room of walls 10 m wide with a gate box and a centre line.
top_view_track room()
{
    top_view_track track;
    const auto wall = [&](double x0, double z0, double x1, double z1)
    {
        track.walls.push_back({{x0, z0}, {x1, z0}, {x1, z1}});
        track.walls.push_back({{x0, z0}, {x1, z1}, {x0, z1}});
    };
    wall(0, 0, 10000, 100);
    wall(0, 9900, 10000, 10000);
    wall(0, 0, 100, 10000);
    wall(9900, 0, 10000, 10000);
    track.centre_line = {{2000, 2000, 800}, {8000, 2000, 800}, {8000, 8000, 800}, {2000, 8000, 800}};
    track.has_gate = true;
    track.gate_min_x = 4000, track.gate_max_x = 4200, track.gate_min_z = 1000, track.gate_max_z = 3000;
    return track;
}

std::vector<int> rgb_at(const std::vector<unsigned char>& image, const Ctop_view& view, double x, double z)
{
    double px, py;
    view.pixel_of(x, z, px, py);
    const std::size_t i = (static_cast<std::size_t>(py) * view.width() + static_cast<std::size_t>(px)) * 3;
    return {image[i], image[i + 1], image[i + 2]};
}

TEST(TopView, TheTrackTheDrivenLineTheCarAndItsBeams)
{
    Ctop_view view(room(), 480, 480);
    double px, py;
    view.pixel_of(5000, 5000, px, py);
    EXPECT_NEAR(px, 240, 1);
    EXPECT_NEAR(py, 240, 1);
    view.pixel_of(0, 10000, px, py);
    EXPECT_LT(px, 20);
    EXPECT_LT(py, 20) << "+Z upwards";

    for (double x = 2000; x <= 6000; x += 100)
        view.extend_trail(x, 5000);
    top_view_car car;
    car.x = 7000;
    car.z = 5000;
    car.heading_degrees = 180;  // heading +X
    car.readings[2] = 2000;     // front: 2 m ahead
    std::vector<unsigned char> image(480 * 480 * 3);
    view.draw(car, image.data());

    const std::vector<int> floor = {206, 206, 200}, wall = {48, 48, 58}, trail = {32, 110, 232};
    EXPECT_EQ(rgb_at(image, view, 5000, 6000), floor);
    EXPECT_EQ(rgb_at(image, view, 50, 5000), wall);
    EXPECT_EQ(rgb_at(image, view, 4000, 5000), trail);
    EXPECT_EQ(rgb_at(image, view, 6990, 5000), (std::vector<int>{16, 16, 16})) << "the car's body";
    EXPECT_EQ(rgb_at(image, view, 7110, 5000), (std::vector<int>{250, 196, 0})) << "its nose, ahead (+X)";
    EXPECT_EQ(rgb_at(image, view, 8000, 5000), (std::vector<int>{226, 30, 30})) << "the front beam";
    EXPECT_NE(rgb_at(image, view, 9500, 5000), (std::vector<int>{226, 30, 30}))
        << "no further than its reading";

    // A lidar turned 30 degrees to the right (a varied car's mounting
    // error): its beam is drawn where it looks.
    top_view_car turned = car;
    turned.yaw_error_degrees[2] = 30;
    view.draw(turned, image.data());
    const double yaw = (top_view_lidars[2].yaw_right_degrees + 30) * 3.14159265358979 / 180;
    const Cwall_contact::point aside =
        car_to_world(7000, 5000, 180, top_view_lidars[2].forward_mm + 1200 * std::cos(yaw),
                     top_view_lidars[2].right_mm + 1200 * std::sin(yaw));
    EXPECT_EQ(rgb_at(image, view, aside.x, aside.z), (std::vector<int>{226, 30, 30})) << "the turned beam";
    EXPECT_NE(rgb_at(image, view, 8000, 5000), (std::vector<int>{226, 30, 30})) << "not straight ahead";
    view.draw(car, image.data());

    // A new episode: the line is gone.
    view.clear_trail();
    view.draw(car, image.data());
    EXPECT_EQ(rgb_at(image, view, 4000, 5000), floor);
}
}  // namespace
