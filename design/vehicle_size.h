#ifndef REDEZE_DESIGN_VEHICLE_SIZE_H
#define REDEZE_DESIGN_VEHICLE_SIZE_H

#include "world/track_layout.h"

struct vehicle_description;

// What a track must give a car room for: the few sizes of it that the
// checks judge a track by (design/track_checks.h) and that the generator
// sizes its tracks by (design/track_generator.h). Plain numbers, mm, the car
// seen from above (and its height above the floor, for the arch).
struct vehicle_size
{
    // The car as wall contact judges it, about the body's centre: nose to
    // tail and side to side, wheels included.
    double footprint_length_mm = 0;
    double footprint_width_mm = 0;
    // The radius of the body centre's path at full lock at walking pace,
    // 1 m/s: the tightest circle it can drive at all.
    double full_lock_radius_mm = 0;
    // The same at the basic autopilot's cornering speed, 3.65 m/s (where
    // it reaches full lock, sim/Cbasic_autopilot.h): the tightest bend it
    // follows there.
    double cornering_radius_mm = 0;
    // Its body's top above the floor: what the arch's beam must clear (the
    // sensors on the body are not counted).
    double height_mm = 0;
};

// The speeds the two radii are taken at, mm/s.
constexpr double walking_pace_mm_s = 1000;
constexpr double autopilot_cornering_mm_s = 3650;

// The built-in car's full-lock path at a speed (mm/s): 0.2 s x speed +
// 350 mm, the motion model's (sim/motion_model.cpp), mm.
constexpr double model_car_full_lock_radius_mm(double speed_mm_s)
{
    return 0.2 * speed_mm_s + 350;
}

// model-car, the simulator's own car: the 248 x 180 mm footprint of its
// wheels (world/track_layout.h), 550 mm at walking pace, 1080 mm at the
// basic autopilot's cornering speed, and its body's top 43 mm above the
// floor (36 mm high, its centre at the body origin's 25 mm). Every track
// the build carries, and every generated track without a vehicle, is sized
// for it.
constexpr vehicle_size model_car_size{2 * track_layout::car_half_length_mm,
                                      2 * track_layout::car_half_width_mm,
                                      model_car_full_lock_radius_mm(walking_pace_mm_s),
                                      model_car_full_lock_radius_mm(autopilot_cornering_mm_s), 43};

// The tightest bend the car can follow at all: its full-lock path at
// walking pace, and its footprint's width on top (730 mm for model-car).
double tightest_bend_mm(const vehicle_size& vehicle);

// The least room between two walls: the footprint's length, so that a car
// turned across the corridor still fits (248 mm for model-car).
double narrowest_walls_mm(const vehicle_size& vehicle);

// A vehicle's sizes (vehicle/vehicle_description.h): its footprint; its
// body's top, its centre's height and half its own; for the built-in
// motion model model-car's radii, for the single-track models its body
// centre's path at the wheels' full lock the way it turns less (a servo
// off centre locks less to one side), hypot(wheelbase / tan(lock), the
// rear axle's distance from the body's centre), and at the cornering speed
// the dynamic model's tyres slide before that when v^2 / (mu g) is more (mu
// the lesser tyre's peak factor, g 9.81 m/s^2). model-car's file gives
// model_car_size exactly.
vehicle_size vehicle_size_of(const vehicle_description& vehicle);

// Whether two sizes are the same numbers, bit for bit.
bool same_size(const vehicle_size& a, const vehicle_size& b);

#endif
