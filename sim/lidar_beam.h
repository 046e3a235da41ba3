#ifndef REDEZE_SIM_LIDAR_BEAM_H
#define REDEZE_SIM_LIDAR_BEAM_H

#include <irrlicht.h>

// Where a lidar's beam meets the scene: the ray from the lidar node's
// absolute position along its local +X axis, range mm long, against every
// node with a triangle selector whose ID shares a bit with id_mask.
struct lidar_beam
{
    irr::core::vector3df start;  // world, mm
    irr::core::vector3df end;    // world, mm: start + range along local +X
    // The nearest hit as the engine's collision manager picks it; null for
    // no echo, and then point, triangle and length are left unset.
    const irr::scene::ISceneNode* hit_node = nullptr;
    irr::core::vector3df point;       // world, mm
    irr::core::triangle3df triangle;  // the hit triangle, world, mm
    irr::f32 length = 0.f;            // |point - start|, mm, single precision
};

// Uses the node's absolute transformation as the engine last updated it:
// during an animation pass that of the previous pass, as the sensor sees it.
lidar_beam cast_lidar_beam(irr::scene::ISceneCollisionManager* collision_manager,
                           const irr::scene::ISceneNode* node, irr::s32 id_mask, irr::f32 range);

#endif
