#include "sim/Crobot_animator.h"

#include "sim/motion_model.h"

using namespace irr;

Crobot_animator::Crobot_animator()
    : throttle(0.f),
      steering(0.f),
      last_update_ms(0),
      speed(0.f),
      acceleration(0.f),
      yaw_rate(0.f),
      varied(false)
{
}

void Crobot_animator::animateNode(scene::ISceneNode* node, u32 time_ms)
{
    core::vector3df position = node->getPosition();
    core::vector3df rotation = node->getRotation();

    motion_state state;
    state.throttle = throttle;
    state.steering = steering;
    state.last_update_ms = last_update_ms;
    state.speed = speed;
    state.acceleration = acceleration;
    state.yaw_rate = yaw_rate;
    state.heading_degrees = rotation.Y;
    state.x = position.X;
    state.z = position.Z;

    if (!varied)
        motion_step(state, time_ms);
    else
    {
        // The commands the motor and the servo act on now.
        const Ccommand_delay::commands acting = delay.push({throttle, steering});
        state.throttle = acting.throttle;
        state.steering = acting.steering;
        motion_step(state, time_ms, dynamics);
    }

    last_update_ms = state.last_update_ms;
    speed = state.speed;
    acceleration = state.acceleration;
    yaw_rate = state.yaw_rate;
    rotation.Y = state.heading_degrees;
    position.X = state.x;
    position.Z = state.z;

    node->setPosition(position);
    node->setRotation(rotation);
}

scene::ISceneNodeAnimator* Crobot_animator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    Crobot_animator* clone = new Crobot_animator();
    clone->throttle = throttle;
    clone->steering = steering;
    clone->varied = varied;
    clone->dynamics = dynamics;
    clone->delay = Ccommand_delay(delay.frames());
    return clone;
}
