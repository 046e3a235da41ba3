#include "app/Capp.h"

#include "display/Corbit_turn_animator.h"
#include "sim/Con_board_camera_animator.h"

using namespace irr;

namespace
{
// The overview's first picture: the whole track from the south, from above
// at an angle, the start line and the car near the viewer. The orbit's
// centre is the middle of the track's walls (world mm); the camera starts
// this far from it, turned this far round (yaw, from the engine's start
// east of the centre to south of it) and up (pitch above the floor).
const core::vector3df overview_centre(5510.f, 0.f, -3300.f);
const f32 overview_distance = 5200.f;
const f32 overview_yaw_degrees = 90.f;
const f32 overview_pitch_degrees = 58.f;
}  // namespace

void Capp::create_cameras()
{
    // A mouse-driven orbit camera over the track (mm; far plane beyond the
    // fog's end).
    overview_camera =
        smgr->addCameraSceneNodeMaya(nullptr, -800.f, 4000.f, 8000.f, -1, overview_distance, true);
    overview_camera->setRotation(core::vector3df(0, 90, 0));
    overview_camera->setFarValue(15000.f);
    overview_camera->setTarget(overview_centre);
    // The engine's orbit starts level with its centre, which shows the floor
    // edge-on; this starts it above the track instead, as if the user had
    // dragged it there. Every mouse control works on from that state.
    scene::ISceneNodeAnimator* start_turn =
        new Corbit_turn_animator(overview_yaw_degrees, overview_pitch_degrees);
    overview_camera->addAnimator(start_turn);
    start_turn->drop();

    onboard_camera =
        smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100), -1, true);
    onboard_camera->setFarValue(15000.f);
    // Created after the car, so the body is animated before this camera
    // follows it in each frame.
    camera_animator = new Con_board_camera_animator(body_node);
    onboard_camera->addAnimator(camera_animator);
    camera_animator->drop();

    // Both were made active on creation; the overview is the one in use.
    smgr->setActiveCamera(overview_camera);
}
