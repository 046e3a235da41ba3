#ifndef REDEZE_SIM_CAR_TRANSFORMATIONS_H
#define REDEZE_SIM_CAR_TRANSFORMATIONS_H

#include <ISceneNode.h>

// The absolute transformations of a car's nodes (the body and, below it,
// its parts), set without an animation pass: the lidars cast from them.

// A car that has never been animated: the engine computed its nodes'
// absolute transformations once, when they were created, before the body
// and its parts were placed; the identity for every one of them. The first
// frame's lidars cast from there (they use the pose of the previous pass),
// so a reset must put these transformations back as they were, not merely
// place the car.
void rewind_absolute_transformations(irr::scene::ISceneNode* node);

// A car after at least one frame, or one placed by hand: every node's
// absolute transformation is its parent's times its own, as the latest
// animation pass would leave them (the body first, then its parts, in the
// same arithmetic).
void update_absolute_transformations(irr::scene::ISceneNode* node);

#endif
