/*
 * Runs the four scene node animators by hand on a windowless Irrlicht scene and checks what they
 * do to their nodes. The tests call animateNode with chosen times and no frame loop runs, so
 * absolute transforms are refreshed explicitly, parents before children. One fixture supplies the
 * device, walls and empty nodes; a second one adds a car, a sensor and a wall 1000 mm ahead. Robot
 * motion is compared with motion_step, lidar readings with the noise sequence from generator state
 * 1. Clones are checked for what they keep and what they start afresh.
 */
#include "sim/Cfront_wheel_animator.h"
#include "sim/Clidar_animator.h"
#include "sim/Con_board_camera_animator.h"
#include "sim/Crobot_animator.h"
#include "sim/motion_model.h"

#include <gtest/gtest.h>

#include <irrlicht.h>

#include <memory>

#include "tests/support/null_engine.h"

namespace
{

using namespace irr;

// A scene on the null driver (no window), dropped with the fixture.
class SimAnimators : public ::testing::Test
{
protected:
    SimAnimators()
    {
        device.reset(quiet_null_device(ELL_WARNING));
        // Fatal assertions cannot be used in a constructor, so a missing device is tolerated here
        // and reported by SetUp.
        smgr = device ? device->getSceneManager() : nullptr;
    }

    // A fatal failure in SetUp keeps GoogleTest from running the test body.
    void SetUp() override { ASSERT_TRUE(device); }

    // An axis-aligned box of the given size (mm) centred at centre, seen by
    // ray casts through a triangle selector.
    scene::IMeshSceneNode* add_wall(const core::vector3df& size, const core::vector3df& centre, s32 id)
    {
        // Objects from create functions carry a reference that the caller must drop, which ref
        // does at the end of the scope. Nodes from add functions belong to the scene and stay
        // plain pointers.
        ref<scene::IMesh> mesh(smgr->getGeometryCreator()->createCubeMesh(size));
        scene::IMeshSceneNode* node = smgr->addMeshSceneNode(mesh.get(), 0, id, centre);
        ref<scene::ITriangleSelector> selector(smgr->createTriangleSelector(mesh.get(), node));
        // Without a selector the collision manager would not see the node at all.
        node->setTriangleSelector(selector.get());
        node->updateAbsolutePosition();
        return node;
    }

    scene::ISceneNode* add_node(const core::vector3df& position, const core::vector3df& rotation,
                                scene::ISceneNode* parent = 0)
    {
        scene::ISceneNode* node = smgr->addEmptySceneNode(parent);
        node->setPosition(position);
        node->setRotation(rotation);
        // The parent goes first, because a child's absolute transform is computed from the one
        // stored in its parent.
        if (parent)
            parent->updateAbsolutePosition();
        node->updateAbsolutePosition();
        return node;
    }

    ref<IrrlichtDevice> device;
    // Owned by the device, so it is valid only while device is.
    scene::ISceneManager* smgr;
};

// Allows a thousandth of a millimetre for the rounding that rotations by 90 and 180 degrees bring
// in.
void expect_vector_near(const core::vector3df& actual, const core::vector3df& expected)
{
    EXPECT_NEAR(actual.X, expected.X, 1e-3f);
    EXPECT_NEAR(actual.Y, expected.Y, 1e-3f);
    EXPECT_NEAR(actual.Z, expected.Z, 1e-3f);
}

// ---- Crobot_animator -------------------------------------------------------

TEST_F(SimAnimators, RobotAnimatorMovesTheNodeAsTheMotionStepDoes)
{
    const core::vector3df start_position(8600.f, 25.f, -5000.f);
    const core::vector3df start_rotation(0.f, 0.f, 180.f);
    scene::ISceneNode* body = add_node(start_position, start_rotation);
    // The animator is not attached to the node. The loop below calls it directly and so decides
    // the time of each step.
    ref<Crobot_animator> robot(new Crobot_animator());
    EXPECT_EQ(robot->throttle, 0.f);
    EXPECT_EQ(robot->steering, 0.f);
    EXPECT_EQ(robot->last_update_ms, 0u);
    EXPECT_EQ(robot->speed, 0.f);
    EXPECT_EQ(robot->acceleration, 0.f);
    EXPECT_EQ(robot->yaw_rate, 0.f);

    // A second state starts from the node's pose and gets the same commands. The heading
    // corresponds to the rotation about Y, and x and z to the position.
    motion_state expected;
    expected.heading_degrees = start_rotation.Y;
    expected.x = start_position.X;
    expected.z = start_position.Z;

    struct command
    {
        f32 throttle, steering;
        u32 time_ms;
    };
    const command commands[] = {
        {1.f, 0.f, 40}, {1.f, 0.3f, 57}, {0.8f, 1.f, 73}, {-0.4f, -0.6f, 90}, {0.f, 0.f, 140},
    };
    for (const command& c : commands)
    {
        robot->throttle = expected.throttle = c.throttle;
        robot->steering = expected.steering = c.steering;
        robot->animateNode(body, c.time_ms);
        motion_step(expected, c.time_ms);

        SCOPED_TRACE(c.time_ms);
        // Exact equality throughout: the node must carry the very f32 values that motion_step
        // computes, with no rounding on the way in or out.
        EXPECT_EQ(robot->last_update_ms, expected.last_update_ms);
        EXPECT_EQ(robot->speed, expected.speed);
        EXPECT_EQ(robot->acceleration, expected.acceleration);
        EXPECT_EQ(robot->yaw_rate, expected.yaw_rate);
        EXPECT_EQ(body->getPosition().X, expected.x);
        // The motion is planar, so the height and the rotations about X and Z must stay as they
        // were.
        EXPECT_EQ(body->getPosition().Y, start_position.Y);
        EXPECT_EQ(body->getPosition().Z, expected.z);
        EXPECT_EQ(body->getRotation().X, start_rotation.X);
        EXPECT_EQ(body->getRotation().Y, expected.heading_degrees);
        EXPECT_EQ(body->getRotation().Z, start_rotation.Z);
    }
    // Shows that the commands really moved and turned the car, so the comparisons above were not
    // between two idle states.
    EXPECT_GT(robot->speed, 0.f);
    EXPECT_NE(body->getRotation().Y, 0.f);
}

TEST_F(SimAnimators, RobotAnimatorCloneKeepsOnlyTheCommands)
{
    Crobot_animator robot;
    robot.throttle = 0.7f;
    robot.steering = -0.2f;
    // Nonzero motion values, so that a clone which copied them would be noticed below.
    robot.last_update_ms = 5000;
    robot.speed = 1234.f;
    robot.acceleration = -55.f;
    robot.yaw_rate = 0.3f;

    ref<scene::ISceneNodeAnimator> clone(robot.createClone(0, smgr));
    Crobot_animator* copy = dynamic_cast<Crobot_animator*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // The clone arrives with a single reference, now held by the ref. One more would leave it
    // alive after the test.
    EXPECT_EQ(copy->getReferenceCount(), 1);
    EXPECT_EQ(copy->throttle, 0.7f);
    EXPECT_EQ(copy->steering, -0.2f);
    EXPECT_EQ(copy->last_update_ms, 0u);
    EXPECT_EQ(copy->speed, 0.f);
    EXPECT_EQ(copy->acceleration, 0.f);
    EXPECT_EQ(copy->yaw_rate, 0.f);
}

// ---- Cfront_wheel_animator -------------------------------------------------

TEST_F(SimAnimators, FrontWheelTurns45DegreesAtFullLock)
{
    struct wheel_case
    {
        f32 steering;
        f32 yaw;
    };
    // The expected yaw is -45 * steering, so half lock to the positive side gives -22.5 degrees.
    const wheel_case cases[] = {{1.f, -45.f}, {-1.f, 45.f}, {0.f, 0.f}, {0.5f, -22.5f}};
    const core::vector3df position(100.f, 0.f, 57.5f);
    for (const wheel_case& c : cases)
    {
        // The starting rotation is arbitrary and must be replaced, not added to: the result is 90
        // about X and 0 about Z whatever was there before.
        scene::ISceneNode* wheel = add_node(position, core::vector3df(10.f, 20.f, 30.f));
        ref<Cfront_wheel_animator> animator(new Cfront_wheel_animator());
        EXPECT_EQ(animator->steering, 0.f);
        animator->steering = c.steering;
        animator->animateNode(wheel, 0);

        SCOPED_TRACE(c.steering);
        EXPECT_EQ(wheel->getRotation(), core::vector3df(90.f, c.yaw, 0.f));
        EXPECT_EQ(wheel->getPosition(), position);

        ref<scene::ISceneNodeAnimator> clone(animator->createClone(wheel, smgr));
        EXPECT_EQ(static_cast<Cfront_wheel_animator*>(clone.get())->steering, c.steering);
    }
}

// ---- Con_board_camera_animator ---------------------------------------------

TEST_F(SimAnimators, OnBoardCameraSitsAboveTheNoseAndLooksAhead)
{
    // The start pose: rolled 180 degrees about Z, so local +X is world -X and
    // local -Y is world +Y.
    scene::ISceneNode* body =
        add_node(core::vector3df(8600.f, 25.f, -5000.f), core::vector3df(0.f, 0.f, 180.f));
    scene::ICameraSceneNode* camera = smgr->addCameraSceneNode();
    ref<Con_board_camera_animator> mount(new Con_board_camera_animator(body));
    EXPECT_EQ(mount->followed_node, body);

    mount->animateNode(camera, 0);
    // The mount lies at local (100, -100, 0), which the roll turns into world (-100, +100, 0) from
    // the body. The target is 1000 mm ahead at the body's own height, so the view tilts slightly
    // down.
    expect_vector_near(camera->getPosition(), core::vector3df(8500.f, 125.f, -5000.f));
    expect_vector_near(camera->getTarget(), core::vector3df(7600.f, 25.f, -5000.f));

    // A clone follows the same node, wherever it has gone.
    ref<scene::ISceneNodeAnimator> clone(mount->createClone(camera, smgr));
    EXPECT_EQ(static_cast<Con_board_camera_animator*>(clone.get())->followed_node, body);
    body->setRotation(core::vector3df(0.f, 90.f, 180.f));
    // Brings the new rotation into the absolute transform, which no frame loop does here.
    body->updateAbsolutePosition();
    clone->animateNode(camera, 0);
    // Heading 90 degrees: the nose points along world -Z.
    expect_vector_near(camera->getPosition(), core::vector3df(8600.f, 125.f, -5100.f));
    expect_vector_near(camera->getTarget(), core::vector3df(8600.f, 25.f, -6000.f));
}

// ---- Clidar_animator -------------------------------------------------------

// A sensor at local origin looking along local +X; its parent carries the
// car's roll of 180 degrees about Z and sits 1000 mm in front of a wall
// (the car's nose points along world -X).
class LidarAnimator : public SimAnimators
{
protected:
    void SetUp() override
    {
        // Runs first because it checks the device that the scene manager below comes from.
        SimAnimators::SetUp();
        collision = smgr->getSceneCollisionManager();
        // Face towards the car at X = 1000 exactly; 4 m square.
        add_wall(core::vector3df(10.f, 4000.f, 4000.f), core::vector3df(995.f, 0.f, 0.f), 1);
        // Created before the sensor, which hangs on it as a child and inherits its roll.
        car = add_node(in_front, core::vector3df(0.f, 0.f, 180.f));
        sensor = add_node(core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 0.f), car);
    }

    // Moves the car to position and refreshes the sensor's absolute pose.
    void place_car(const core::vector3df& position)
    {
        // Sets only the relative position. The two refreshes must follow in this order, or the
        // sensor would keep a pose derived from the car's old place.
        car->setPosition(position);
        car->updateAbsolutePosition();
        sensor->updateAbsolutePosition();
    }

    // Y and Z off the faces' diagonals, so the hit is inside one triangle.
    const core::vector3df in_front{2000.f, 100.f, 37.f};
    // 6500 mm from the wall: beyond the lidar's 6000 mm.
    const core::vector3df out_of_range{7500.f, 100.f, 37.f};

    scene::ISceneCollisionManager* collision = nullptr;
    scene::ISceneNode* car = nullptr;
    scene::ISceneNode* sensor = nullptr;
};

TEST_F(LidarAnimator, StartsSilentWithAFreshNoiseSource)
{
    ref<Clidar_animator> lidar(new Clidar_animator(collision, 1));
    EXPECT_EQ(lidar->range, 6000.f);
    EXPECT_EQ(lidar->collision_manager, collision);
    EXPECT_EQ(lidar->id_mask, 1);
    EXPECT_EQ(lidar->distance, 0.f);
    // The same start state that seed 1 gives, from which the expected readings in the tests below
    // follow.
    EXPECT_EQ(lidar->generator, 1u);
    EXPECT_EQ(lidar->noise.mean, 0.0);
    EXPECT_EQ(lidar->noise.stddev, 50.0);
    EXPECT_FALSE(lidar->noise.saved_available);
}

TEST_F(LidarAnimator, WallAtOneMetreReadsTheNoiseSequenceAndMissesReadZero)
{
    ref<Clidar_animator> lidar(new Clidar_animator(collision, 1));

    // Misses in between must not consume noise: the hits continue the sequence.
    struct frame
    {
        bool hit;
        f32 distance;
    };
    // The four hits read the first four noisy values for 1000 mm in order. A miss reads exactly 0,
    // without noise, and leaves the sequence where it was.
    const frame frames[] = {
        {true, 993.90173f}, {false, 0.f},       {true, 945.65912f}, {false, 0.f},
        {false, 0.f},       {true, 1034.2145f}, {true, 946.24054f},
    };
    int index = 0;
    for (const frame& f : frames)
    {
        place_car(f.hit ? in_front : out_of_range);
        lidar->animateNode(sensor, 0);
        SCOPED_TRACE(index++);
        EXPECT_EQ(lidar->distance, f.distance);
    }
}

TEST_F(LidarAnimator, SeesOnlyNodesWhoseIdMatchesItsMask)
{
    // A nearer wall with ID 2, its face 500 mm from the sensor.
    add_wall(core::vector3df(10.f, 4000.f, 4000.f), core::vector3df(1495.f, 0.f, 0.f), 2);
    ref<Clidar_animator> border_lidar(new Clidar_animator(collision, 1));
    ref<Clidar_animator> arch_lidar(new Clidar_animator(collision, 2));
    // Mask 3 shares a bit with ID 1 and with ID 2, so this lidar sees both walls and must report
    // the nearer one.
    ref<Clidar_animator> both_lidar(new Clidar_animator(collision, 3));
    border_lidar->animateNode(sensor, 0);
    arch_lidar->animateNode(sensor, 0);
    both_lidar->animateNode(sensor, 0);

    // All three draw the same first variate.
    Clidar_noise noise;
    u32 generator = 1;
    const double n = noise.standard_normal(generator);
    // Mask 1 looks straight through the nearer wall and still measures 1000 mm.
    EXPECT_EQ(border_lidar->distance, 993.90173f);
    // The near face lies at X = 1500 and the sensor at 2000, hence 500 mm plus the same noise,
    // summed in double and rounded once.
    EXPECT_EQ(arch_lidar->distance, static_cast<f32>(n * 50.0 + 0.0 + 500.0));
    EXPECT_EQ(both_lidar->distance, arch_lidar->distance);

    // Nothing with ID 4 in the scene.
    ref<Clidar_animator> blind_lidar(new Clidar_animator(collision, 4));
    blind_lidar->animateNode(sensor, 0);
    EXPECT_EQ(blind_lidar->distance, 0.f);
    // An unchanged state proves that the miss drew no random number.
    EXPECT_EQ(blind_lidar->generator, 1u);
}

TEST_F(LidarAnimator, NodesWithoutATriangleSelectorAreInvisible)
{
    // A box right in front of the sensor, like the car's own parts.
    ref<scene::IMesh> mesh(smgr->getGeometryCreator()->createCubeMesh(core::vector3df(50.f, 50.f, 50.f)));
    // ID -1 has all bits set and so matches the lidar's mask. Only the missing selector keeps the
    // box, 100 mm ahead, from hiding the wall.
    scene::IMeshSceneNode* box =
        smgr->addMeshSceneNode(mesh.get(), car, -1, core::vector3df(100.f, 0.f, 0.f));
    box->updateAbsolutePosition();
    ref<Clidar_animator> lidar(new Clidar_animator(collision, 1));
    lidar->animateNode(sensor, 0);
    EXPECT_EQ(lidar->distance, 993.90173f);
}

TEST_F(LidarAnimator, CloneRestartsTheNoiseSequence)
{
    ref<Clidar_animator> lidar(new Clidar_animator(collision, 1));
    lidar->animateNode(sensor, 0);
    lidar->animateNode(sensor, 0);
    lidar->animateNode(sensor, 0);
    // After three hits the source has moved on in its sequence. Values come in pairs, so the odd
    // count also leaves a partner cached, which the clone must not take over.
    ASSERT_EQ(lidar->distance, 1034.2145f);

    ref<scene::ISceneNodeAnimator> clone(lidar->createClone(sensor, smgr));
    Clidar_animator* copy = dynamic_cast<Clidar_animator*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getReferenceCount(), 1);
    EXPECT_EQ(copy->range, 6000.f);
    EXPECT_EQ(copy->collision_manager, collision);
    EXPECT_EQ(copy->id_mask, 1);
    EXPECT_EQ(copy->distance, 0.f);
    EXPECT_EQ(copy->generator, 1u);
    EXPECT_FALSE(copy->noise.saved_available);

    // The clone replays the sequence from its first value, independently of the source.
    copy->animateNode(sensor, 0);
    EXPECT_EQ(copy->distance, 993.90173f);
    copy->animateNode(sensor, 0);
    EXPECT_EQ(copy->distance, 945.65912f);
}

}  // namespace
