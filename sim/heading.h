#ifndef REDEZE_SIM_HEADING_H
#define REDEZE_SIM_HEADING_H

// The car's angles on the floor, in the world frame (the engine's:
// left-handed, Y up; seen from above with +X to the right, +Z points up and
// a right turn is clockwise). Every output names them as here; the traces,
// the Python infos and the track descriptions point to this file.
//
// heading_deg (frame_record::heading_degrees; a trace's heading_deg column,
//   the Python infos' "heading_deg", a race grid's poses): the body's
//   rotation about Y as the motion model integrates it, in degrees. 0 at the
//   car's start pose, which faces -X; it decreases as the car turns right
//   and is never wrapped, so it counts whole turns (a run of three laps of
//   the default track, which turns right, ends near -1083). A heading h
//   faces (-cos h, -sin h) in (x, z).
//
// direction_deg (the Python infos' "direction_deg"): where the car faces,
//   wrapped into (-180, 180] and measured as track descriptions measure
//   directions (design/track_description.h): 0 towards +X, 90 towards +Z,
//   lower as the car turns right. It is heading_deg + 180, wrapped, and
//   atan2(dz, dx) in degrees of the way the car faces, (dx, dz). A built-in
//   track's description is in the world frame; a description whose start
//   is elsewhere is turned onto the simulator's start (design/track_plan.h),
//   so its directions differ from the world's by that turn.
//
// yaw_rate (frame_record::yaw_rate, rad/s): > 0 turning right, as the
//   heading decreases.

// direction_deg of a heading_deg.
double direction_degrees(double heading_degrees);

#endif
