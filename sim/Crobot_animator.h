#ifndef REDEZE_SIM_CROBOT_ANIMATOR_H
#define REDEZE_SIM_CROBOT_ANIMATOR_H

#include <irrlicht.h>

#include "sim/Ccommand_delay.h"
#include "sim/varied_motion.h"

// Moves the car's body node: turns the throttle and steering commands into
// speed, heading and position once per animation pass. The frame step writes
// the commands and reads the state directly; resets write the state directly.
class Crobot_animator : public irr::scene::ISceneNodeAnimator
{
public:
    Crobot_animator();

    // One integration step up to time_ms (engine timer, ms); changes only the
    // node's relative position X/Z and rotation Y (heading, degrees).
    void animateNode(irr::scene::ISceneNode* node, irr::u32 time_ms) override;
    // Copies the commands and the dynamics; the clone starts at rest with no
    // time history and an empty delay line.
    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
                                                irr::scene::ISceneManager* new_manager = 0) override;

    irr::f32 throttle;        // [-1, 1]; > 0 drives, < 0 brakes
    irr::f32 steering;        // [-1, 1]; > 0 turns the car to its right
    irr::u32 last_update_ms;  // timer value of the previous animateNode, ms
    irr::f32 speed;           // forward speed, mm/s, never negative
    irr::f32 acceleration;    // longitudinal, mm/s^2, before the speed clamp
    irr::f32 yaw_rate;        // rad/s; > 0 turns right

    // A car unlike the model (sim/car_variation.h): false steps the model
    // (motion_step of sim/motion_model.h, as always); true steps these
    // dynamics on the commands the delay line gives out.
    bool varied;
    car_dynamics dynamics;
    Ccommand_delay delay;
};

#endif
