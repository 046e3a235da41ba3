#ifndef REDEZE_SENSOR_BODY_MOTION_H
#define REDEZE_SENSOR_BODY_MOTION_H

#include "sim/motion_model.h"

// The car's motion as the IMU and the odometry read it: the velocity of the
// body origin and its rate of change, in the body frame (forward, right;
// the car stays on the floor), and the yaw rate and its rate of change. What
// any motion model gives; the built-in one's below.
struct body_motion
{
    double forward_mm_s = 0;                // velocity along the car's forward
    double right_mm_s = 0;                  // to its right (a sliding car's)
    double forward_acceleration_mm_s2 = 0;  // d(forward_mm_s)/dt
    double right_acceleration_mm_s2 = 0;    // d(right_mm_s)/dt
    double yaw_rate_rad_s = 0;              // > 0 turns right
    double yaw_acceleration_rad_s2 = 0;     // d(yaw_rate_rad_s)/dt
};

// The built-in model's motion after the step from previous to now (dt_s
// seconds apart): its speed and yaw rate, and its own longitudinal
// acceleration (sim/motion_model.h) while it moves; in the frame that stops
// it, the change of speed instead (the model's figure is before the clamp
// at 0, which a standing car does not feel). The model does not slide.
body_motion built_in_motion(const motion_state& previous, const motion_state& now, double dt_s);

#endif
