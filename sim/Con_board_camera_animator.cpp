#include "sim/Con_board_camera_animator.h"

using namespace irr;

Con_board_camera_animator::Con_board_camera_animator(scene::ISceneNode* followed) : followed_node(followed) {}

void Con_board_camera_animator::animateNode(scene::ISceneNode* node, u32)
{
    const core::matrix4& body_to_world = followed_node->getAbsoluteTransformation();
    core::vector3df position;
    core::vector3df target;
    body_to_world.transformVect(position, core::vector3df(100.f, -100.f, 0.f));
    body_to_world.transformVect(target, core::vector3df(1000.f, 0.f, 0.f));

    // The camera hangs off the scene root, so relative and absolute positions coincide.
    scene::ICameraSceneNode* camera = static_cast<scene::ICameraSceneNode*>(node);
    camera->setPosition(position);
    camera->setTarget(target);
}

scene::ISceneNodeAnimator* Con_board_camera_animator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    return new Con_board_camera_animator(followed_node);
}
