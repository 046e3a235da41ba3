#ifndef REDEZE_DESIGN_TRACK_CHECKS_H
#define REDEZE_DESIGN_TRACK_CHECKS_H

#include <string>
#include <vector>

#include "design/Ctrack_design.h"
#include "design/track_plan.h"
#include "design/vehicle_size.h"
#include "world/track_layout.h"

// Whether a planned track can be driven by a car of a given size
// (design/vehicle_size.h; model-car's unless told), judged on the design
// built from it (Ctrack_design(plan.layout)). Each fault is one line that
// names the piece (as the description calls it) and what is wrong; a track
// with a fault is refused, and nothing is written. Warnings do not refuse it.
//
// The checks, in the order their faults are listed:
//   - the loop closes: the last piece ends where the first began (within
//     closing_gap_mm), heading as it started, at the width it started with;
//   - no bend is tighter than the car can follow at all: its full-lock path
//     at walking pace (for model-car 0.2 s x speed + 350 mm, the motion
//     model's) with the footprint's width on top (tightest_bend_mm: 730 mm
//     for model-car, min_radius_mm); a bend tighter than the basic autopilot
//     follows at its cornering speed (the car's cornering_radius_mm: 1080 mm
//     for model-car, autopilot_radius_mm) is a warning;
//   - no bend is tighter than the corridor is half wide (its inner wall would
//     fold over itself);
//   - the centre line does not cross itself;
//   - no wall reaches into another part of the corridor (walls of two parts
//     of the loop that meet cross each other), and nowhere are the walls
//     closer than the car's footprint is long (narrowest_walls_mm: 248 mm
//     for model-car, min_gap_mm);
//   - the walls stay on the floor (a square floor_half_side_mm to each side
//     of the world's origin);
//   - the car's footprint stands clear of the walls at its start pose,
//     heading at most max_start_off_line_deg off the centre line;
//   - the arch, the start line and the finish line stand on the corridor,
//     and the arch's box (the lap gate) covers one part of the loop only, so
//     that the car enters it once a lap;
//   - the arch's beam clears the car (its height_mm): the posts stand
//     outside the walls, so the arch spans the corridor whatever its width.
struct track_report
{
    std::vector<std::string> faults;
    std::vector<std::string> warnings;
    bool sound() const { return faults.empty(); }
};

namespace track_check_limits
{
constexpr double closing_gap_mm = 0.5;
constexpr double closing_heading_deg = 0.01;
// model-car's (design/vehicle_size.h), the limits of every track the build
// carries.
constexpr double full_lock_radius_at_walking_pace_mm = model_car_size.full_lock_radius_mm;
constexpr double footprint_width_mm = model_car_size.footprint_width_mm;
constexpr double footprint_length_mm = model_car_size.footprint_length_mm;
constexpr double min_radius_mm = full_lock_radius_at_walking_pace_mm + footprint_width_mm;
// The basic autopilot reaches full lock at about 3.65 m/s, where the car's
// tightest path has a radius of about 1080 mm (sim/Cbasic_autopilot.cpp).
constexpr double autopilot_radius_mm = model_car_size.cornering_radius_mm;
constexpr double min_gap_mm = footprint_length_mm;
// The floor is a 60 x 60 m plane centred on the world's origin
// (world/Capp_track.cpp).
constexpr double floor_half_side_mm = 30000;
constexpr double max_start_off_line_deg = 45;
}  // namespace track_check_limits

// For model-car.
track_report check_track(const track_plan& plan, const Ctrack_design& design);
// For a car of that size.
track_report check_track(const track_plan& plan, const Ctrack_design& design, const vehicle_size& vehicle);

#endif
