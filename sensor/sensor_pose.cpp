#include "sensor/sensor_pose.h"

#include <cmath>

namespace
{
constexpr double degrees = 3.14159265358979323846 / 180;
}

sensor_pose mounted_pose(const track_layout::car_pose& car, double body_height_mm, const sensor_mount& mount)
{
    const double h = car.heading_degrees * degrees;
    const double fx = -std::cos(h), fz = -std::sin(h);  // the car's forward
    const double rx = -std::sin(h), rz = std::cos(h);   // and its right
    sensor_pose p;
    p.x_mm = car.x + mount.forward_mm * fx + mount.right_mm * rx;
    p.z_mm = car.z + mount.forward_mm * fz + mount.right_mm * rz;
    p.y_mm = body_height_mm + mount.up_mm;
    // A yaw to the right lowers the heading, as a right turn does.
    p.heading_deg = car.heading_degrees - mount.yaw_deg;
    p.pitch_deg = mount.pitch_deg;
    return p;
}

track_layout::car_pose pose_at(const timed_pose* poses, std::size_t count, double time_ms)
{
    if (count == 0)
        return {0, 0, 0};
    if (time_ms <= poses[0].time_ms)
        return poses[0].pose;
    std::size_t i = 1;
    while (i < count && poses[i].time_ms < time_ms)
        ++i;
    if (i == count)
        return poses[count - 1].pose;
    const timed_pose& a = poses[i - 1];
    const timed_pose& b = poses[i];
    const double span = b.time_ms - a.time_ms;
    const double k = span > 0 ? (time_ms - a.time_ms) / span : 1;
    double turn = double(b.pose.heading_degrees) - a.pose.heading_degrees;
    turn -= 360 * std::floor((turn + 180) / 360);
    track_layout::car_pose out;
    out.x = static_cast<float>(a.pose.x + k * (double(b.pose.x) - a.pose.x));
    out.z = static_cast<float>(a.pose.z + k * (double(b.pose.z) - a.pose.z));
    out.heading_degrees = static_cast<float>(a.pose.heading_degrees + k * turn);
    return out;
}
