#ifndef REDEZE_WORLD_WALL_CONTACT_FROM_ENGINE_H
#define REDEZE_WORLD_WALL_CONTACT_FROM_ENGINE_H

#include <vector>

#include <irrlicht.h>

#include "world/Cwall_contact.h"
#include "world/track_layout.h"

// The engine side of Cwall_contact: walls from a scene node's mesh, the car's
// footprint from its body node's transformation.

// The car as built (world/Capp_robot.cpp) seen from above: the 230 x 90 mm
// body and the wheels, which reach 124 mm ahead of and behind the body's
// origin and 90 mm to either side of it. Body frame, mm.
constexpr double car_half_length_mm = track_layout::car_half_length_mm;
constexpr double car_half_width_mm = track_layout::car_half_width_mm;

// Walls from every triangle (index triple) of every buffer of the node's
// mesh, in world coordinates through the node's absolute transformation,
// which is brought up to date first (the node may not have been drawn yet).
// A null node, a node without a mesh or an empty mesh give no walls; index
// triples that point past their buffer's vertices are skipped.
Cwall_contact wall_contact_from_node(irr::scene::IMeshSceneNode* node);
// The same triangles themselves, projected on the floor (world frame, mm).
std::vector<Cwall_contact::triangle> wall_triangles_from_node(irr::scene::IMeshSceneNode* node);

// The car's footprint at the pose of the body node's absolute transformation
// (world frame, mm; the body is rolled 180 degrees about Z, so its +X is
// forward and +Z its right): the body-frame points (+-124, 0, +-90) in world
// (x, z), in the order front right, front left, rear left, rear right.
Cwall_contact::footprint car_footprint(const irr::core::matrix4& body_transformation);

#endif
