#include "app/Capp.h"

#include "sim/Con_board_camera_animator.h"

using namespace irr;

void Capp::create_cameras()
{
    // A mouse-driven orbit camera over the track (mm; far plane beyond the
    // fog's end).
    overview_camera = smgr->addCameraSceneNodeMaya(nullptr, -800.f, 4000.f, 8000.f, -1, 5000.f, true);
    overview_camera->setRotation(core::vector3df(0, 90, 0));
    overview_camera->setFarValue(15000.f);
    overview_camera->setTarget(core::vector3df(5000, 0, -2500));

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
