#ifndef REDEZE_RACE_RACE_GRID_H
#define REDEZE_RACE_RACE_GRID_H

#include <string>
#include <vector>

#include <irrlicht.h>

#include "world/Ccentre_line.h"
#include "world/Cwall_contact.h"
#include "world/track_layout.h"

// Where a race's cars start: a staggered grid behind the start line, in
// the driving direction. Car 1 is at the first pose (the track's start
// pose); car n >= 2 stands (n - 1) * grid_spacing_mm behind it along the
// centre line, grid_offset_mm to the right of the line for even n and to its
// left for odd n, facing along the line there. A track without a centre line
// gets the same grid straight behind car 1 along its heading, the offsets
// taken from car 1's line.
namespace race_grid
{
// Between two cars' places along the line, mm: the 248 mm footprints leave
// 152 mm between a car and the one behind it.
constexpr double spacing_mm = 400;
// From the centre line to each column, mm: 120 mm between car 1's footprint
// and car 2's.
constexpr double offset_mm = 300;

// The poses of cars 1 to count.
std::vector<track_layout::car_pose> poses(const track_layout::car_pose& first, unsigned count,
                                          const Ccentre_line* line);

// The car's outline on the floor at a pose, as its body node there gives it
// (world/wall_contact_from_engine.h).
Cwall_contact::footprint footprint_at(const track_layout::car_pose& pose);

// The point of the line a grid place stands beside, with the place's
// heading: the place moved across its driving direction onto the centre
// line (without one, onto the line of the first car's heading).
track_layout::car_pose on_line(const track_layout::car_pose& place, const track_layout::car_pose& first,
                               const Ccentre_line* line);

// Whether the grid (made by poses with line) fits the track: no car's
// outline touches a wall or another car's, and no car stands beyond a wall
// (the way across from its point of the line to its place touches none).
// False with one line in error naming the first car (1 to count) that does
// not fit.
bool fits(const std::vector<track_layout::car_pose>& grid, const Cwall_contact& walls,
          const Ccentre_line* line, std::string& error);
}  // namespace race_grid

#endif
