#include "app/Capp.h"

#include "display/Corbit_turn_animator.h"
#include "sim/Con_board_camera_animator.h"

using namespace irr;

namespace
{
// The overview's first picture: the whole track from the south (-Z), from
// above at an angle, the start line and the car near the viewer. For the
// first track, whose walls span 11 020 x 5 240 mm, the orbit's centre is
// 100 mm south of the walls' middle and the camera 5200 mm from it; a larger
// track is seen from proportionally further. The camera starts turned this
// far round (yaw, from the engine's start on the +X side of the centre to
// the -Z side) and up (pitch above the floor).
const f32 first_track_width = 11020.f;
const f32 first_track_depth = 5240.f;
const f32 overview_south_shift = 100.f;
const f32 overview_distance = 5200.f;
const f32 overview_yaw_degrees = 90.f;
const f32 overview_pitch_degrees = 58.f;

// The orbit's centre and the camera's distance from it (mm) that frame the
// walls; the first track's when there are none.
void frame_track(const scene::ISceneNode* walls, core::vector3df& centre, f32& distance)
{
    core::aabbox3df box(0.f, 0.f, -5820.f, first_track_width, 0.f, -5820.f + first_track_depth);
    if (walls)
    {
        // The node's own transformation: its absolute one is only computed
        // in the first drawing pass.
        box = walls->getBoundingBox();
        walls->getRelativeTransformation().transformBoxEx(box);
    }
    const core::vector3df extent = box.getExtent();
    const f32 scale = core::max_(1.f, extent.X / first_track_width, extent.Z / first_track_depth);
    centre.set(box.getCenter().X, 0.f, box.getCenter().Z - overview_south_shift * scale);
    distance = overview_distance * scale;
}
}  // namespace

void Capp::create_cameras()
{
    // A mouse-driven orbit camera over the track (mm; far plane beyond the
    // fog's end).
    core::vector3df centre;
    f32 distance;
    frame_track(border_node, centre, distance);
    overview_camera = smgr->addCameraSceneNodeMaya(nullptr, -800.f, 4000.f, 8000.f, -1, distance, true);
    overview_camera->setRotation(core::vector3df(0, 90, 0));
    overview_camera->setFarValue(15000.f);
    overview_camera->setTarget(centre);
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
