#ifndef REDEZE_DISPLAY_CORBIT_TURN_ANIMATOR_H
#define REDEZE_DISPLAY_CORBIT_TURN_ANIMATOR_H

#include <irrlicht.h>

// Starts the engine's orbit camera (addCameraSceneNodeMaya) elsewhere on its
// orbit. That camera keeps its rotation to itself and starts it at zero,
// level with its target; added to the same camera after the engine's
// animator, this one turns each pose the engine's animator has just made
// about the target by a fixed yaw and pitch (display/orbit_turn.h). The
// result is exactly the engine's orbit as if the user had first dragged by
// that much: every mouse control (rotate, zoom, move) works on from there.
class Corbit_turn_animator : public irr::scene::ISceneNodeAnimator
{
public:
    // Degrees, as turn_orbit takes them.
    Corbit_turn_animator(irr::f32 yaw_degrees, irr::f32 pitch_degrees);

    // The node must be the camera the engine's orbit animator moves; the
    // time is not used.
    void animateNode(irr::scene::ISceneNode* node, irr::u32 time_ms) override;
    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
                                                irr::scene::ISceneManager* new_manager = 0) override;

    irr::f32 yaw_degrees;
    irr::f32 pitch_degrees;
};

#endif
