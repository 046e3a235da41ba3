#include <gtest/gtest.h>

#include <cmath>

#include "display/Corbit_turn_animator.h"
#include "display/orbit_turn.h"
#include "tests/support/headless_app.h"
#include "tests/support/null_engine.h"

using namespace irr;

namespace
{
const core::vector3df centre(5510.f, 0.f, -3300.f);

// The pose the engine's orbit camera (CSceneNodeAnimatorCameraMaya of
// Irrlicht 1.8.5) makes from its rotation state, degrees, written out as
// its source does it.
orbit_pose engine_orbit(const core::vector3df& target, f32 distance, f32 rot_x, f32 rot_y)
{
    orbit_pose pose;
    pose.target = target;
    pose.position = target;
    pose.position.X += distance;
    pose.position.rotateXYBy(rot_y, target);
    pose.position.rotateXZBy(-rot_x, target);
    pose.up.set(0.f, 1.f, 0.f);
    pose.up.rotateXYBy(-rot_y);
    pose.up.rotateXZBy(-rot_x + 180.f);
    return pose;
}

::testing::AssertionResult same_pose(const orbit_pose& a, const orbit_pose& b, f32 tolerance_mm)
{
    const f32 position = a.position.getDistanceFrom(b.position);
    const f32 target = a.target.getDistanceFrom(b.target);
    const f32 up = a.up.getDistanceFrom(b.up);
    if (position <= tolerance_mm && target <= tolerance_mm && up <= 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "position " << position << " mm apart, target " << target << " mm, up " << up;
}

TEST(OrbitTurn, TurnsTheEnginesOrbitAsItsRotationStateWould)
{
    const struct
    {
        f32 rot_x, rot_y;  // the engine's state, degrees
        f32 yaw, pitch;    // the turn, degrees
    } cases[] = {
        {0, 0, 90, 58},       // the overview's start
        {0, 0, 0, 0},         //
        {30, 10, 90, 58},     // after a drag
        {-120, 75, -45, 20},  //
        {200, -30, 10, -80},  // below the centre, turned back up past level
        {45, 60, 0, 50},      // over the top (rot_y beyond 90)
        {0, 170, 90, 58},     // upside down
        {-400, -89, 720, 1},  //
    };
    for (const auto& c : cases)
    {
        const orbit_pose start = engine_orbit(centre, 5200.f, c.rot_x, c.rot_y);
        const orbit_pose turned = turn_orbit(start, c.yaw, c.pitch);
        EXPECT_TRUE(
            same_pose(turned, engine_orbit(centre, 5200.f, c.rot_x + c.yaw, c.rot_y + c.pitch), 0.01f))
            << c.rot_x << ", " << c.rot_y << " turned by " << c.yaw << ", " << c.pitch;
        EXPECT_NEAR(turned.position.getDistanceFrom(centre), 5200.f, 0.01f);
    }
}

// A left-button drag as the engine sees it: the cursor's place (window
// pixels; the null device's cursor only stores it) and the button events,
// with the camera animated between them.
void drag(IrrlichtDevice* device, scene::ICameraSceneNode* camera, core::position2di from,
          core::position2di to)
{
    device->getSceneManager()->setActiveCamera(camera);
    SEvent event;
    event.EventType = EET_MOUSE_INPUT_EVENT;
    event.MouseInput.Wheel = 0.f;
    event.MouseInput.Shift = false;
    event.MouseInput.Control = false;
    const auto post = [&](EMOUSE_INPUT_EVENT what, core::position2di at, u32 buttons)
    {
        device->getCursorControl()->setPosition(at);
        event.MouseInput.Event = what;
        event.MouseInput.X = at.X;
        event.MouseInput.Y = at.Y;
        event.MouseInput.ButtonStates = buttons;
        device->postEventFromUser(event);
        camera->OnAnimate(0);
    };
    post(EMIE_MOUSE_MOVED, from, 0);
    post(EMIE_LMOUSE_PRESSED_DOWN, from, EMBSM_LEFT);
    post(EMIE_MOUSE_MOVED, to, EMBSM_LEFT);
    post(EMIE_LMOUSE_LEFT_UP, to, 0);
}

orbit_pose pose_of(scene::ICameraSceneNode* camera)
{
    return {camera->getPosition(), camera->getTarget(), camera->getUpVector()};
}

TEST(OrbitTurn, AStartTurnIsTheEnginesOwnDragAndTheMouseWorksOnFromIt)
{
    ref<IrrlichtDevice> device(quiet_null_device());
    scene::ISceneManager* smgr = device->getSceneManager();
    // As the overview is made (display/Capp_cameras.cpp): the rotate speed
    // turns a drag across the whole window into -800 degrees.
    const auto orbit_camera = [&]
    {
        scene::ICameraSceneNode* camera =
            smgr->addCameraSceneNodeMaya(nullptr, -800.f, 4000.f, 8000.f, -1, 5200.f);
        camera->setTarget(centre);
        return camera;
    };
    scene::ICameraSceneNode* dragged = orbit_camera();
    scene::ICameraSceneNode* turned = orbit_camera();

    // The turn that equals a drag, in the engine's own arithmetic.
    const core::position2di from(300, 200), to(400, 260);
    gui::ICursorControl* cursor = device->getCursorControl();
    cursor->setPosition(from);
    const core::position2df a = cursor->getRelativePosition();
    cursor->setPosition(to);
    const core::position2df b = cursor->getRelativePosition();
    const f32 yaw = (a.X - b.X) * -800.f;
    const f32 pitch = (a.Y - b.Y) * -800.f;
    ASSERT_GT(std::fabs(yaw), 10.f) << "the null device's cursor moves";
    ASSERT_GT(std::fabs(pitch), 10.f);

    scene::ISceneNodeAnimator* start = new Corbit_turn_animator(yaw, pitch);
    turned->addAnimator(start);
    start->drop();

    drag(device.get(), dragged, from, to);
    smgr->setActiveCamera(turned);
    turned->OnAnimate(0);
    EXPECT_TRUE(same_pose(pose_of(turned), pose_of(dragged), 0.01f)) << "the start turn is that drag";
    EXPECT_TRUE(same_pose(pose_of(dragged), engine_orbit(centre, 5200.f, yaw, pitch), 0.01f))
        << "the engine's orbit is the one written out above";

    // Both dragged on alike: the same orbit from there on.
    const core::position2di further(250, 330);
    drag(device.get(), dragged, to, further);
    drag(device.get(), turned, to, further);
    EXPECT_TRUE(same_pose(pose_of(turned), pose_of(dragged), 0.01f));

    // An inactive camera keeps its pose: it is not turned again.
    const orbit_pose before = pose_of(turned);
    smgr->setActiveCamera(dragged);
    turned->OnAnimate(0);
    turned->OnAnimate(0);
    EXPECT_TRUE(same_pose(pose_of(turned), before, 0.f));
}

TEST(OverviewCamera, StartsAboveTheTrackAndF10ComesBackToIt)
{
    Cheadless_app headless;
    ASSERT_TRUE(headless.start_quietly());
    Capp& app = *headless.app;
    ASSERT_TRUE(headless.step_at(16));
    const orbit_pose first = pose_of(app.overview_camera);
    EXPECT_TRUE(same_pose(first, engine_orbit(centre, 5200.f, 90.f, 58.f), 0.01f));
    EXPECT_LT(first.position.Z, centre.Z) << "seen from the start line's side";
    EXPECT_NEAR(first.position.Y, 5200.f * std::sin(58.f * core::DEGTORAD), 0.01f);

    headless.press(KEY_F11);
    ASSERT_TRUE(headless.step_at(32));
    EXPECT_EQ(app.smgr->getActiveCamera(), app.onboard_camera);
    headless.press(KEY_F10);
    ASSERT_TRUE(headless.step_at(48));
    EXPECT_EQ(app.smgr->getActiveCamera(), app.overview_camera);
    EXPECT_TRUE(same_pose(pose_of(app.overview_camera), first, 0.f));
}
}  // namespace
