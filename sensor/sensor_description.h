#ifndef REDEZE_SENSOR_SENSOR_DESCRIPTION_H
#define REDEZE_SENSOR_SENSOR_DESCRIPTION_H

#include <string>

// The sensors a car may carry besides its rangefinders, as a vehicle file's
// "sensors" list describes them (sensor_entry.h reads them): plain values with
// a unit on every field.
//
// The body frame of every mount is the car's own, forward-right-down (FRD,
// right-handed): x ahead of the body origin, y to the car's right, z down;
// the body origin is the centre of the car's body box. Mount angles turn the
// sensor from the body's axes: yaw about the down axis (> 0 turns its
// forward to the right, as steering > 0 turns the car), then pitch about the
// new right axis (> 0 tilts its forward up), then roll about the new forward
// axis (> 0 lowers its right side). A sensor's own frame is FRD too: its
// forward, its right, its down.

// Where a sensor sits on the car and which way it looks.
struct sensor_mount
{
    double forward_mm = 0;  // ahead of the body origin
    double right_mm = 0;    // to the car's right
    double up_mm = 0;       // above the body origin
    double yaw_deg = 0;     // > 0: looks to the right
    double pitch_deg = 0;   // > 0: looks up
    double roll_deg = 0;    // > 0: right side down
};

// What every sensor has: its name (unique on the car), its mount, and its
// rate and delay (sensor_timing.h has the rule).
struct sensor_basics
{
    std::string name;
    sensor_mount mount;
    double rate_hz = 0;   // samples per second; 0: one every frame
    double delay_ms = 0;  // from the sample to the autopilot, >= 0
};

// A 2D scanning lidar: beams fanned over a level field of view about the
// sensor's forward (it must not be pitched or rolled: it scans the horizontal
// plane at its height). Beam i of n looks at -fov/2 + i * fov/(n - 1) from
// the sensor's forward, > 0 to the right (beam 0 is the leftmost), or at
// -180 + i * 360/n degrees for a full circle. A range is the distance from
// the sensor to the nearest wall, arch post or other car's body along the
// beam, mm; 0 means no echo within range_mm.
struct scan_description
{
    sensor_basics basics;
    int beams = 1080;
    double fov_deg = 270;          // the field of view, (0, 360]
    double range_mm = 10000;       // farthest echo
    double range_noise_sd_mm = 0;  // deviation of the Gaussian noise on each range
    double angle_noise_sd_deg =
        0;               // deviation of each beam's direction error (the range is the true one along it)
    double dropout = 0;  // chance that a beam gives no echo, [0, 1]
    // Time from the first beam to the last: the beams are cast from the poses
    // the car had at their own times, which lie before the sample's time;
    // 0: every beam from the sample's pose.
    double sweep_ms = 0;
};

// An inertial measurement unit: the specific force (acceleration less
// gravity: at rest it reads -9806.65 mm/s^2 along its down axis) and the
// angular rate at its mount, in its own frame, with white noise, a bias and
// the bias's random walk.
struct imu_description
{
    sensor_basics basics;
    double acceleration_noise_sd_mm_s2 = 0;         // deviation of each axis's white noise
    double angular_rate_noise_sd_rad_s = 0;         // likewise, rad/s
    double acceleration_bias_mm_s2[3] = {0, 0, 0};  // starting bias per axis (forward, right, down)
    double angular_rate_bias_rad_s[3] = {0, 0, 0};
    double acceleration_bias_walk_mm_s2 = 0;  // deviation of the bias's change over one second, per axis
    double angular_rate_bias_walk_rad_s = 0;  // likewise
};

// Wheel encoders on two wheels of one axle (or one encoder at the mount
// point when track_mm is 0): cumulative ticks, and the speed and yaw rate
// they give over the last sample interval. The mount point is the axle's
// centre; the wheels turn with the ground speed of their contact points plus
// slip (a driven wheel runs ahead of the ground while the car accelerates and
// behind it while it brakes).
struct odometry_description
{
    sensor_basics basics;
    double wheel_radius_mm = 24;
    int ticks_per_revolution = 512;
    double track_mm = 0;  // between the two encoded wheels
    double slip_s =
        0;  // slip speed per forward acceleration: the wheels' surface runs ahead by slip_s * a, mm/s
};

// An on-board RGB camera: the picture the window's on-board view shows
// (floor, painted lines, walls, arch, other cars, sky), width x height
// pixels, square pixels, rows top-down. It may be pitched, not rolled.
struct camera_description
{
    sensor_basics basics;
    int width = 160;
    int height = 120;
    double fov_deg = 90;       // horizontal field of view, (0, 170]
    double distortion_k1 = 0;  // radial lens distortion (Brown-Conrady): r' = r (1 + k1 r^2 + k2 r^4),
    double distortion_k2 = 0;  //   r the undistorted normalised radius
    double noise_sd = 0;       // deviation of each channel's Gaussian noise, in 0-255 steps
};

#endif
