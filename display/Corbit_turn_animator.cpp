#include "display/Corbit_turn_animator.h"

#include "display/orbit_turn.h"

using namespace irr;

Corbit_turn_animator::Corbit_turn_animator(f32 yaw, f32 pitch) : yaw_degrees(yaw), pitch_degrees(pitch) {}

void Corbit_turn_animator::animateNode(scene::ISceneNode* node, u32)
{
    scene::ICameraSceneNode* camera = static_cast<scene::ICameraSceneNode*>(node);
    // The engine's orbit animator sets a new pose only for the active camera
    // that takes input; otherwise the pose is still the one turned last time.
    if (!camera->isInputReceiverEnabled() || camera->getSceneManager()->getActiveCamera() != camera)
        return;

    orbit_pose pose;
    pose.position = camera->getPosition();
    pose.target = camera->getTarget();
    pose.up = camera->getUpVector();
    const orbit_pose turned = turn_orbit(pose, yaw_degrees, pitch_degrees);
    // The orbit camera hangs off the scene root: its relative position is
    // its place in the world, like its target.
    camera->setPosition(turned.position);
    camera->setUpVector(turned.up);
}

scene::ISceneNodeAnimator* Corbit_turn_animator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    return new Corbit_turn_animator(yaw_degrees, pitch_degrees);
}
