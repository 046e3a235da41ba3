#ifndef REDEZE_DESIGN_TRACK_PLAN_H
#define REDEZE_DESIGN_TRACK_PLAN_H

#include <string>
#include <vector>

#include "design/Ctrack_design.h"
#include "design/track_description.h"

// A track description placed in the simulator's world, ready to be built
// into a Ctrack_design.
//
// The simulator starts every car at one pose (world/track_layout.h:
// x = 8600, z = -5000, heading -X) and places every track node at fixed
// points, so a track is moved to fit them rather than the other way round:
// the description's frame is turned and shifted (a rigid motion, no
// mirroring) so that its start pose lands on the simulator's. A description
// whose start pose is that pose already (the built-in tracks') is not moved
// at all: the motion is then exactly the identity, and the numbers pass
// through unchanged.
//
// A track of points becomes pieces here: each pair of neighbouring points
// is joined by two circular arcs meeting with one tangent (a biarc), the
// tangent at each point parallel to the chord between its neighbours, so
// the centre line passes through every point and turns smoothly, and the
// walls follow it as they follow any pieces.
struct track_plan
{
    Ctrack_design::layout layout;  // in the world frame
    // For each piece of layout.pieces, what the description calls it, for
    // messages: "piece 4", or "between points 7 and 8".
    std::vector<std::string> piece_names;
    std::string name;
    std::string description;
    // The start pose's heading less the centre line's direction at the
    // start's nearest centre-line point, degrees in (-180, 180].
    double start_heading_off_line_deg = 0;
};

// Places a description in the world. False with one line in error for a
// description that makes no loop to check: two points in one place,
// pieces that turn more than description_limits::max_total_turn_deg in all,
// closing straights other than none or two, two that are parallel, or one
// that would have to be of negative length.
// Everything else about the track (does it close, cross itself, fit the
// car) is track_checks.h's to judge on the design built from the plan.
bool plan_track(const track_description& description, track_plan& out, std::string& error);

// The description's pieces (or smoothed points) as design pieces in its own
// frame, from its origin (or first point): what plan_track moves into the
// world. Fills origin, heading_degrees, half_width_mm and pieces of out;
// false with one line in error for points that cannot be smoothed or
// pieces that turn more than description_limits::max_total_turn_deg.
bool description_chain(const track_description& description, Ctrack_design::layout& out,
                       std::vector<std::string>& piece_names, std::string& error);

#endif
