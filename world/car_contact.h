#ifndef REDEZE_WORLD_CAR_CONTACT_H
#define REDEZE_WORLD_CAR_CONTACT_H

#include "world/Cwall_contact.h"

// Whether two cars touch each other: their outlines on the floor (the
// footprints of world/wall_contact_from_engine.h, world frame, mm) at one
// pose, or anywhere on their ways between two frames while both move at
// once. Touching counts as contact; an outline with a coordinate that is not
// finite touches nothing.
namespace car_contact
{
using footprint = Cwall_contact::footprint;

// The largest turn of either car, radians, that one step of
// touch_between covers (1 degree).
constexpr double max_step_turn = 0.017453292519943295;

// The outlines at one pose (corners in any order: their convex hulls).
bool touch(const footprint& a, const footprint& b);

// The distance between the two outlines at one pose, mm; 0 when they touch.
// Corners in order around each outline, as car_footprint lists them.
double clearance(const footprint& a, const footprint& b);

// Whether the two cars touch at some moment of the frame, each on its way
// from before to after as the wall contact takes it (its centre moving
// straight while its heading turns evenly by the smaller angle between its
// two outlines), both at the same fraction of the frame at every moment.
//
// The frame is cut into steps in which neither car turns by more than
// max_step_turn. Within a step the cars are seen from the first one's
// centre, which moves with it: the first car then only turns about its
// centre, and the second car's outline is taken from its start and its
// end, less the first car's move. Each is covered by the convex hull of its
// two outlines, which is exact when neither turns (pure translations: two
// cars following each other closely do not touch, two whose ways cross at
// different times do not either); a turn widens a hull by at most
// 153 mm * 1 degree = 2.7 mm per car beyond the outline at any one moment,
// so two turning cars may be judged to touch up to that much early.
bool touch_between(const footprint& a_before, const footprint& a_after, const footprint& b_before,
                   const footprint& b_after);
}  // namespace car_contact

#endif
