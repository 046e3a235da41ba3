#ifndef REDEZE_CAR_CAR_LIMITS_H
#define REDEZE_CAR_CAR_LIMITS_H

#include <irrTypes.h>

#include "car/car_description.h"

// Bounds that no frame of a run of a car passes, from its description: what
// a state of it may hold (a snapshot restored, session/snapshot_check.h).
// The commands are meant for [-1, 1], but an autopilot's pass the mixing
// unclamped inside the user's dead band (app/command_mixing.h), and some
// plug-ins give more (a throttle of 32 from the manual's first law at rest):
// the bounds allow commands up to max_command either way.
struct car_limits
{
    // The largest command, either sign, the bounds allow.
    static constexpr double max_command = 100;

    double drive_mm_s2 = 0;       // the most the drive accelerates the car, mm/s^2, at max_command
    double terminal_mm_s = 0;     // the speed where that drive meets the drag, mm/s; infinite without drag
    double yaw_rate_rad_s = 0;    // the most |yaw rate|, rad/s, at any speed
    double resistance_mm_s2 = 0;  // the rolling resistance, mm/s^2
    double linear_drag = 0;       // 1/s
    double cubic_drag = 0;        // mm/s^2 per (m/s)^3
};
car_limits limits_of(const car_description& car);

// The highest speed the car can have elapsed_s simulated seconds after its
// start (it starts at rest), in frames of frame_ms, mm/s: its terminal speed
// (passed by at most one frame's drive, the motion's step being explicit),
// or what the drive gives it in that time when that is less.
double top_speed_mm_s(const car_limits& limits, double elapsed_s, irr::u32 frame_ms);

// The most |longitudinal acceleration| at speeds up to top_mm_s, mm/s^2: the
// drive or the brakes with the resistance and the drag, or a car held in a
// race (Csession::hold) that loses top_mm_s within one frame of frame_ms.
double top_acceleration_mm_s2(const car_limits& limits, double top_mm_s, irr::u32 frame_ms);

#endif
