#ifndef REDEZE_CAR_CAR_PLACEMENT_H
#define REDEZE_CAR_CAR_PLACEMENT_H

#include <vector>

#include <irrlicht.h>

#include "car/car_description.h"

// Where a car's parts are in the world, computed as the engine's scene graph
// computes its nodes' absolute transformations: the same matrix operations
// of the engine's plain maths types (irr::core::matrix4), in the same order,
// so that every bit is the scene graph's. The body is a child of the scene's
// root; the rangefinders' boxes are children of the body. No scale anywhere.

// ISceneNode::getRelativeTransformation of a node with this position (mm)
// and rotation (degrees) and scale 1.
irr::core::matrix4 relative_transformation(const irr::core::vector3df& position,
                                           const irr::core::vector3df& rotation);

// The body node's absolute transformation at this pose: the scene root's
// times the body's own.
irr::core::matrix4 body_transformation(const irr::core::vector3df& position,
                                       const irr::core::vector3df& rotation);

// The absolute transformations of the body and of its parts as the engine
// made them when the nodes were created, before the car was placed (each
// node at the origin, unrotated, under its parent as created).
const irr::core::matrix4& created_body_transformation();
const irr::core::matrix4& created_part_transformation();

// A beam in the world frame, mm: from the rangefinder node's absolute
// position, range mm along its local +X (matrix4::transformVect).
struct world_beam
{
    irr::core::vector3df start;
    irr::core::vector3df end;
};
// The beam of a rangefinder whose node has this absolute transformation.
world_beam beam_of(const irr::core::matrix4& rangefinder, irr::f32 range_mm);

// What a car's description gives its parts once for all frames: the
// rangefinders' relative transformations (their mounts), in its order.
struct car_geometry
{
    std::vector<irr::core::matrix4> mounts;
};
car_geometry geometry_of(const car_description& car);

#endif
