#ifndef REDEZE_SENSOR_SENSOR_POSE_H
#define REDEZE_SENSOR_SENSOR_POSE_H

#include <cstddef>

#include "sensor/sensor_description.h"
#include "world/track_layout.h"

// Where a sensor is in the world, from the car's pose on the floor
// (track_layout::car_pose: the body origin's x, z in mm, its heading in
// degrees as sim/heading.h states it: 0 facing -X, lowered by a right turn)
// and the sensor's mount. A heading h faces (-cos h, -sin h) in world (x, z)
// and has (-sin h, cos h) on its right.

// A sensor's origin and the way its forward faces, world frame, mm and
// degrees (the car's heading convention).
struct sensor_pose
{
    double x_mm = 0;
    double z_mm = 0;
    double y_mm = 0;         // height above the floor
    double heading_deg = 0;  // of the sensor's forward projected on the floor
    double pitch_deg = 0;    // its forward above the floor plane
};

// The pose of mount on a car at car whose body origin stands body_height_mm
// above the floor (25 mm for the built-in car).
sensor_pose mounted_pose(const track_layout::car_pose& car, double body_height_mm, const sensor_mount& mount);

// A car's pose at a time, for sensors that sample over an interval (a scan's
// sweep).
struct timed_pose
{
    double time_ms = 0;
    track_layout::car_pose pose{0, 0, 0};
};

// The pose at time_ms among poses (count of them, in increasing time):
// linear in x, z and heading between the two around it (the heading the
// shorter way round), the first or the last outside them.
track_layout::car_pose pose_at(const timed_pose* poses, std::size_t count, double time_ms);

#endif
