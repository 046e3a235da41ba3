#ifndef REDEZE_DISPLAY_ORBIT_TURN_H
#define REDEZE_DISPLAY_ORBIT_TURN_H

#include <irrlicht.h>

// An orbit camera's pose, world frame (mm): where it is, the point it looks
// at and its up direction.
struct orbit_pose
{
    irr::core::vector3df position;
    irr::core::vector3df target;
    irr::core::vector3df up;
};

// The pose turned rigidly about its target: first by pitch_degrees within
// the vertical plane that holds the view direction and the up vector (> 0
// lifts a level camera over the target), then by yaw_degrees about the
// vertical through the target (> 0 turns +X towards -Z). The engine's orbit
// camera (CSceneNodeAnimatorCameraMaya) keeps a rotation state (rot_x,
// rot_y), degrees, that mouse drags change; for a pose it made from
// (rot_x, rot_y) the result is the pose it makes from
// (rot_x + yaw_degrees, rot_y + pitch_degrees): the same orbit, started
// elsewhere. The distance to the target is kept.
orbit_pose turn_orbit(const orbit_pose& pose, irr::f32 yaw_degrees, irr::f32 pitch_degrees);

#endif
