// model-car's file against the car the simulator builds: the same body,
// footprint and lidars, so that a vehicle-driven session of model-car can
// keep today's bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include <irrlicht.h>

#include "sim/Clidar_animator.h"
#include "sim/lidar_beam_length.h"
#include "sim/lidar_obstacle.h"
#include "tests/support/headless_app.h"
#include "vehicle/vehicle_catalogue.h"
#include "world/track_layout.h"

using namespace irr;

namespace
{
class ModelCar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(builtin_vehicle(default_vehicle_name, car));
        ASSERT_TRUE(headless.start_quietly());
        app = headless.app.get();
        app->body_node->updateAbsolutePosition();
        for (scene::ISceneNode* child : app->body_node->getChildren())
            child->updateAbsolutePosition();
    }

    vehicle_description car;
    Cheadless_app headless;
    Capp* app = nullptr;
};

TEST_F(ModelCar, BodyAndFootprintAreTheBuiltCars)
{
    EXPECT_EQ(car.dynamics.model, vehicle_dynamics::model_kind::built_in);
    EXPECT_EQ(car.body.length_mm, car_body_length);
    EXPECT_EQ(car.body.width_mm, car_body_width);
    EXPECT_EQ(car.body.height_mm, car_body_height);
    EXPECT_EQ(car.body.centre_above_floor_mm, track_layout::start_y);
    EXPECT_EQ(car.footprint.length_mm, 2 * track_layout::car_half_length_mm);
    EXPECT_EQ(car.footprint.width_mm, 2 * track_layout::car_half_width_mm);
    EXPECT_FALSE(car.dynamics.reverse);
    EXPECT_EQ(car.dynamics.command_delay_s, 0);
    // The frame step's smoothing of both commands (app/Capp_step.cpp).
    EXPECT_EQ(car.steering.smoothing_per_frame, 0.33);
    EXPECT_EQ(car.motor.smoothing_per_frame, 0.33);
}

// Each rangefinder of the file, placed on the body at its start pose, is
// the built car's lidar of that name: where it sits, where it looks, how
// far, with what noise, and what it can see.
TEST_F(ModelCar, RangefindersAreTheBuiltCarsLidars)
{
    const struct
    {
        const char* name;
        scene::ISceneNode* node;
        Clidar_animator* lidar;
    } built[] = {
        {"Left", app->lidar_left_node, app->lidar_left},
        {"Right", app->lidar_right_node, app->lidar_right},
        {"Front", app->lidar_front_node, app->lidar_front},
        {"Top", app->lidar_top_node, app->lidar_top},
    };
    ASSERT_EQ(car.sensors.size(), 4u);
    // At the start pose the car's forward is world -X, its right +Z, up +Y.
    const core::vector3df centre = app->body_node->getAbsolutePosition();
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(car.sensors[i].name, built[i].name) << "the order of sim/lidar_seed.h";
        const auto& r = std::get<rangefinder_sensor>(car.sensors[i].kind);
        const rangefinder_mount& m = r.mount;
        const core::vector3df position = built[i].node->getAbsolutePosition();
        EXPECT_NEAR(position.X, centre.X - m.forward_mm, 1e-3) << built[i].name;
        EXPECT_NEAR(position.Y, centre.Y + m.up_mm, 1e-3) << built[i].name;
        EXPECT_NEAR(position.Z, centre.Z + m.right_mm, 1e-3) << built[i].name;

        const double yaw = m.yaw_deg * 3.14159265358979323846 / 180;
        const double pitch = m.pitch_deg * 3.14159265358979323846 / 180;
        core::vector3df end;
        built[i].node->getAbsoluteTransformation().transformVect(end, core::vector3df(1000, 0, 0));
        const core::vector3df beam = (end - position).normalize();
        EXPECT_NEAR(beam.X, -std::cos(pitch) * std::cos(yaw), 1e-5) << built[i].name;
        EXPECT_NEAR(beam.Y, std::sin(pitch), 1e-5) << built[i].name;
        EXPECT_NEAR(beam.Z, std::cos(pitch) * std::sin(yaw), 1e-5) << built[i].name;

        EXPECT_EQ(r.range_mm, built[i].lidar->range);
        EXPECT_EQ(r.range_mm, lidar_beam_length);
        EXPECT_EQ(r.noise_sd_mm, built[i].lidar->noise.stddev);
        EXPECT_EQ(r.sees_walls, (built[i].lidar->id_mask & track_layout::border_id) != 0) << built[i].name;
        EXPECT_EQ(r.sees_arch, (built[i].lidar->id_mask & track_layout::arch_id) != 0) << built[i].name;
        // A race's other cars are seen by the beams that see the walls
        // (session/Csession.cpp, see_obstacles).
        EXPECT_EQ(r.sees_cars, r.sees_walls) << built[i].name;
    }
}
}  // namespace
