#ifndef REDEZE_SIM_CFRONT_WHEEL_ANIMATOR_H
#define REDEZE_SIM_CFRONT_WHEEL_ANIMATOR_H

#include <irrlicht.h>

// Shows the steering on a front wheel: turns the wheel node about the body's
// vertical axis, by 45 degrees at full lock. The wheel does not spin.
class Cfront_wheel_animator : public irr::scene::ISceneNodeAnimator
{
public:
    Cfront_wheel_animator();

    // Replaces the wheel's relative rotation; the time is not used.
    void animateNode(irr::scene::ISceneNode* node, irr::u32 time_ms) override;
    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
                                                irr::scene::ISceneManager* new_manager = 0) override;

    irr::f32 steering;  // [-1, 1]; > 0 turns the wheel's front towards the car's right
};

#endif
