#ifndef REDEZE_SIM_CON_BOARD_CAMERA_ANIMATOR_H
#define REDEZE_SIM_CON_BOARD_CAMERA_ANIMATOR_H

#include <irrlicht.h>

// Mounts a camera on a moving node: every pass it places the camera 100 mm
// ahead of and 100 mm above the followed node's origin and aims it 1000 mm
// straight ahead, both in the followed node's frame (+X forward, -Y up).
// The animated node must be a camera scene node.
class Con_board_camera_animator : public irr::scene::ISceneNodeAnimator
{
public:
    explicit Con_board_camera_animator(irr::scene::ISceneNode* followed_node);

    // Reads the followed node's absolute transformation as it is now, so that
    // node has to be animated before the camera; the time is not used.
    void animateNode(irr::scene::ISceneNode* node, irr::u32 time_ms) override;
    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
                                                irr::scene::ISceneManager* new_manager = 0) override;

    // Not grabbed: it must outlive the animator (the body lives as long as the scene).
    irr::scene::ISceneNode* followed_node;
};

#endif
