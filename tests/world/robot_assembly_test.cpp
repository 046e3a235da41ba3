#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "sim/Cfront_wheel_animator.h"
#include "sim/Clidar_animator.h"
#include "sim/Con_board_camera_animator.h"
#include "sim/Crobot_animator.h"
#include "sim/car_variation.h"
#include "tests/support/headless_app.h"

using namespace irr;

namespace
{
class RobotAssembly : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(headless.start_quietly());
        app = headless.app.get();
        refresh();
    }

    // Absolute transformations as the scene manager leaves them after drawing.
    void refresh()
    {
        app->body_node->updateAbsolutePosition();
        for (scene::ISceneNode* child : app->body_node->getChildren())
            child->updateAbsolutePosition();
    }

    static core::vector3df beam(scene::ISceneNode* node)
    {
        core::vector3df start = node->getAbsolutePosition();
        core::vector3df end;
        node->getAbsoluteTransformation().transformVect(end, core::vector3df(6000, 0, 0));
        return (end - start).normalize();
    }

    Cheadless_app headless;
    Capp* app = nullptr;
};

void expect_near(const core::vector3df& actual, const core::vector3df& expected, f32 tolerance,
                 const char* what)
{
    EXPECT_NEAR(actual.X, expected.X, tolerance) << what;
    EXPECT_NEAR(actual.Y, expected.Y, tolerance) << what;
    EXPECT_NEAR(actual.Z, expected.Z, tolerance) << what;
}

TEST_F(RobotAssembly, EightChildrenAndOneAnimatorWhereTheCarMovesOrSenses)
{
    EXPECT_EQ(app->body_node->getChildren().size(), 8u);
    const struct
    {
        scene::ISceneNode* node;
        scene::ISceneNodeAnimator* animator;  // nullptr: none
    } parts[] = {
        {app->body_node, app->robot_animator},
        {app->rear_left_wheel_node, nullptr},
        {app->rear_right_wheel_node, nullptr},
        {app->front_left_wheel_node, app->front_left_wheel_animator},
        {app->front_right_wheel_node, app->front_right_wheel_animator},
        {app->lidar_left_node, app->lidar_left},
        {app->lidar_right_node, app->lidar_right},
        {app->lidar_top_node, app->lidar_top},
        {app->lidar_front_node, app->lidar_front},
    };
    for (const auto& part : parts)
    {
        ASSERT_NE(part.node, nullptr);
        EXPECT_EQ(part.node->getID(), -1);
        EXPECT_EQ(part.node->getTriangleSelector(), nullptr);
        const core::list<scene::ISceneNodeAnimator*>& animators = part.node->getAnimators();
        if (!part.animator)
        {
            EXPECT_TRUE(animators.empty());
            continue;
        }
        ASSERT_EQ(animators.size(), 1u);
        EXPECT_EQ(*animators.begin(), part.animator);
        EXPECT_EQ(part.animator->getReferenceCount(), 1) << "the node is the only owner";
        const video::SMaterial& material = part.node->getMaterial(0);
        EXPECT_FALSE(material.Lighting);
        EXPECT_FALSE(material.FogEnable);
        ASSERT_NE(material.getTexture(0), nullptr);
    }
    EXPECT_EQ(app->lidar_top->id_mask, 2);
    EXPECT_EQ(app->lidar_left->id_mask, 1);
    EXPECT_EQ(app->lidar_right->id_mask, 1);
    EXPECT_EQ(app->lidar_front->id_mask, 1);
    EXPECT_EQ(app->lidar_left->collision_manager, app->collision_manager);
}

TEST_F(RobotAssembly, LidarsAtTheStartPose)
{
    const struct
    {
        const char* name;
        scene::ISceneNode* node;
        core::vector3df position;
        core::vector3df direction;
    } lidars[] = {
        {"front", app->lidar_front_node, {8440, 35, -5000}, {-1, 0, 0}},
        {"left", app->lidar_left_node, {8440, 35, -4950}, {-0.70711f, 0, -0.70711f}},
        {"right", app->lidar_right_node, {8440, 35, -5050}, {-0.70711f, 0, 0.70711f}},
        {"top", app->lidar_top_node, {8690, 61, -5000}, {-0.5f, 0.86603f, 0}},
    };
    for (const auto& lidar : lidars)
    {
        expect_near(lidar.node->getAbsolutePosition(), lidar.position, 1e-3f, lidar.name);
        expect_near(beam(lidar.node), lidar.direction, 1e-4f, lidar.name);
    }
}

TEST_F(RobotAssembly, AMountingYawErrorTurnsEachBeamAboutTheVerticalAxis)
{
    scene::ISceneNode* const lidars[] = {app->lidar_left_node, app->lidar_right_node, app->lidar_front_node,
                                         app->lidar_top_node};
    core::vector3df model_beams[4], positions[4], rotations[4];
    for (int i = 0; i < 4; ++i)
    {
        model_beams[i] = beam(lidars[i]);
        positions[i] = lidars[i]->getAbsolutePosition();
        rotations[i] = lidars[i]->getRotation();
    }
    car_variation v;
    const f32 yaw[4] = {2.f, -3.f, 5.f, 1.5f};
    std::copy(std::begin(yaw), std::end(yaw), v.lidar_yaw);
    app->vary_car(&v);
    refresh();
    for (int i = 0; i < 4; ++i)
    {
        const core::vector3df turned = beam(lidars[i]);
        // The elevation stays; seen from above the beam turns by the error,
        // to the car's right (world +Z at the start pose) for > 0.
        EXPECT_NEAR(turned.Y, model_beams[i].Y, 1e-5f) << i;
        const core::vector3df a = core::vector3df(model_beams[i].X, 0, model_beams[i].Z).normalize();
        const core::vector3df b = core::vector3df(turned.X, 0, turned.Z).normalize();
        EXPECT_NEAR(std::asin(a.crossProduct(b).Y) * core::RADTODEG, yaw[i], 1e-3f) << i;
        expect_near(lidars[i]->getAbsolutePosition(), positions[i], 1e-4f, "the lidar stays where it is");
    }
    // And the model car's mounts again.
    app->vary_car(nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lidars[i]->getRotation(), rotations[i]) << i;
}

TEST_F(RobotAssembly, NoRayEverHitsTheCar)
{
    // Rays from every lidar, and rays aimed straight through the body, with
    // every mask: the car has no triangle selector.
    scene::ISceneNode* const car[] = {app->lidar_left_node, app->lidar_right_node, app->lidar_front_node,
                                      app->lidar_top_node};
    for (scene::ISceneNode* lidar : car)
    {
        core::vector3df end;
        lidar->getAbsoluteTransformation().transformVect(end, core::vector3df(6000, 0, 0));
        core::vector3df hit;
        core::triangle3df triangle;
        const scene::ISceneNode* seen = app->collision_manager->getSceneNodeAndCollisionPointFromRay(
            core::line3df(lidar->getAbsolutePosition(), end), hit, triangle, -1, nullptr, false);
        EXPECT_TRUE(seen == nullptr || seen == app->border_node || seen == app->lap_gate_node);
    }
    core::vector3df hit;
    core::triangle3df triangle;
    EXPECT_EQ(app->collision_manager->getSceneNodeAndCollisionPointFromRay(
                  core::line3df({8600, 500, -5000}, {8600, -1, -5000}), hit, triangle, -1, nullptr, false),
              nullptr);
}

TEST_F(RobotAssembly, TurningTheHeadingCarriesEveryChild)
{
    app->body_node->setRotation(core::vector3df(0, 90, 180));
    refresh();
    // Heading 90°: forward is world -Z, the car's right is world -X.
    expect_near(beam(app->lidar_front_node), {0, 0, -1}, 1e-4f, "front beam");
    expect_near(app->lidar_front_node->getAbsolutePosition(), {8600, 35, -5160}, 1e-2f, "front lidar");
    expect_near(app->rear_left_wheel_node->getAbsolutePosition(), {8690, 25, -4900}, 1e-2f,
                "rear left wheel");
    expect_near(app->lidar_top_node->getAbsolutePosition(), {8600, 61, -4910}, 1e-2f, "top lidar");
    EXPECT_EQ(app->body_node->getRotation().Z, 180.f);
}

TEST_F(RobotAssembly, OverviewActiveAndOnBoardCameraRidesTheCar)
{
    EXPECT_EQ(app->smgr->getActiveCamera(), app->overview_camera);
    expect_near(app->overview_camera->getTarget(), {5510, 0, -3300}, 1e-3f, "overview target");
    EXPECT_EQ(app->overview_camera->getFarValue(), 15000.f);
    EXPECT_EQ(app->onboard_camera->getFarValue(), 15000.f);
    ASSERT_EQ(app->onboard_camera->getAnimators().size(), 1u);
    EXPECT_EQ(*app->onboard_camera->getAnimators().begin(), app->camera_animator);
    EXPECT_EQ(app->camera_animator->followed_node, app->body_node);

    ASSERT_TRUE(headless.step_at(16));
    expect_near(app->onboard_camera->getPosition(), {8500, 125, -5000}, 1e-3f, "on-board camera");
    expect_near(app->onboard_camera->getTarget(), {7600, 25, -5000}, 1e-3f, "on-board target");

    headless.press(KEY_F11);
    headless.press(KEY_F10);
    EXPECT_EQ(app->smgr->getActiveCamera(), app->overview_camera);
}
}  // namespace

namespace
{
// The windowed program's variable step varies the car through the
// application's options, as a session does (session/Csession.h).
TEST(RobotAssemblyVaried, TheOptionsVariationIsTheCarBuilt)
{
    car_variation v;
    v.command_delay_frames = 2;
    v.lidar_noise = 10.f;
    v.lidar_yaw[2] = 4.f;
    Cheadless_app varied;
    varied.app->options.variation = v;
    ASSERT_TRUE(varied.start_quietly());
    EXPECT_TRUE(varied.app->robot_animator->varied);
    EXPECT_EQ(varied.app->robot_animator->delay.frames(), 2u);
    EXPECT_EQ(varied.app->lidar_front->noise.stddev, 10.0);
    EXPECT_NE(varied.app->lidar_front_node->getRotation(), core::vector3df(0, 0, 0));

    // The model's values are the model car, on its own paths.
    Cheadless_app model;
    model.app->options.variation = car_variation();
    ASSERT_TRUE(model.start_quietly());
    EXPECT_FALSE(model.app->robot_animator->varied);
    EXPECT_EQ(model.app->lidar_front_node->getRotation(), core::vector3df(0, 0, 0));
}
}  // namespace
