#ifndef REDEZE_DESIGN_TRACK_SCALE_H
#define REDEZE_DESIGN_TRACK_SCALE_H

#include <string>

#include "design/track_description.h"

// A track description built larger or smaller, for a car of another size
// (redeze-track --scale K): the plan of the hall multiplied by K about the
// file's origin, x = z = 0. What scales is every length of the description:
// its floor points (the origin, the centre-line points, the start, the
// arch's and the lines' places), the corridor's widths, the straights'
// lengths and the arcs' radii. Headings and turns stay, and so the loop's
// shape: the scaled track is the same track, K times as large.
//
// What does not scale is what the description does not give, whose sizes
// are the cars' and the frame rate's, not the hall's (design/Ctrack_design.h):
// the walls' height (120 mm, what the lidars see) and thickness; the
// painted lines (the black centre line and the white one 120 mm to its
// right, 25 mm wide; the green and red lines 50 mm along the track); and the
// arch, whose posts stand outside the walls, so that it spans the corridor
// whatever its width, with its beam 460 mm up (the checks ask that it
// clears the car) and 500 mm deep along the track (the lap gate's depth:
// a car at 6.5 m/s is inside it in some frame even at 20 frames a second).
namespace track_scale_limits
{
constexpr double min_factor = 0.25;
constexpr double max_factor = 4;
}  // namespace track_scale_limits

// description with its lengths multiplied by factor (in [min_factor,
// max_factor]; 1 gives the description exactly). False with one line in
// error when a scaled number leaves the format's range (track_description.h,
// description_limits), naming the file's line and the piece or key as the
// reader does: "line 9: piece 3: radius_mm 30000 scaled by 4 is 120000, out
// of range (100 to 100000)"; out is then unspecified.
bool scale_track_description(const track_description& description, double factor, track_description& out,
                             std::string& error);

#endif
