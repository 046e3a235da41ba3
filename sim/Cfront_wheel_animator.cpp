#include "sim/Cfront_wheel_animator.h"

using namespace irr;

Cfront_wheel_animator::Cfront_wheel_animator() : steering(0.f) {}

void Cfront_wheel_animator::animateNode(scene::ISceneNode* node, u32)
{
    // 90 degrees about X lays the cylinder's axis across the car. The body's
    // local Y points down, so a right turn is a negative angle about Y.
    node->setRotation(core::vector3df(90.f, -steering * 45.f, 0.f));
}

scene::ISceneNodeAnimator* Cfront_wheel_animator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    Cfront_wheel_animator* clone = new Cfront_wheel_animator();
    clone->steering = steering;
    return clone;
}
