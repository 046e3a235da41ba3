#include "sensor/imu.h"

#include <cmath>

namespace
{
constexpr double degrees = 3.14159265358979323846 / 180;

// The sensor's axes in the body frame, as the columns of R = Rz(yaw) Ry(pitch)
// Rx(roll): a body vector v reads R^T v in the sensor's frame.
void mount_rotation(const sensor_mount& m, double r[3][3])
{
    const double cy = std::cos(m.yaw_deg * degrees), sy = std::sin(m.yaw_deg * degrees);
    const double cp = std::cos(m.pitch_deg * degrees), sp = std::sin(m.pitch_deg * degrees);
    const double cr = std::cos(m.roll_deg * degrees), sr = std::sin(m.roll_deg * degrees);
    r[0][0] = cy * cp;
    r[0][1] = cy * sp * sr - sy * cr;
    r[0][2] = cy * sp * cr + sy * sr;
    r[1][0] = sy * cp;
    r[1][1] = sy * sp * sr + cy * cr;
    r[1][2] = sy * sp * cr - cy * sr;
    r[2][0] = -sp;
    r[2][1] = cp * sr;
    r[2][2] = cp * cr;
}

void to_sensor(const double r[3][3], const double body[3], double out[3])
{
    for (int j = 0; j < 3; ++j)
        out[j] = r[0][j] * body[0] + r[1][j] * body[1] + r[2][j] * body[2];
}
}  // namespace

imu_state imu_start(const imu_description& d, std::uint64_t seed)
{
    imu_state s;
    for (int j = 0; j < 3; ++j)
    {
        s.acceleration_bias_mm_s2[j] = d.acceleration_bias_mm_s2[j];
        s.angular_rate_bias_rad_s[j] = d.angular_rate_bias_rad_s[j];
    }
    s.random = seeded_random(seed);
    return s;
}

imu_reading imu_exact(const sensor_mount& mount, const body_motion& m)
{
    const double w = m.yaw_rate_rad_s, dw = m.yaw_acceleration_rad_s2;
    // The turn is about the down axis, so the mount's height changes nothing:
    // W x r = (-w ry, w rx, 0), W x (W x r) = (-w^2 rx, -w^2 ry, 0).
    const double rx = mount.forward_mm, ry = mount.right_mm;
    const double force[3] = {
        m.forward_acceleration_mm_s2 - w * m.right_mm_s - dw * ry - w * w * rx,
        m.right_acceleration_mm_s2 + w * m.forward_mm_s + dw * rx - w * w * ry,
        -standard_gravity_mm_s2,
    };
    const double rate[3] = {0, 0, w};
    double r[3][3];
    mount_rotation(mount, r);
    imu_reading out;
    to_sensor(r, force, out.acceleration_mm_s2);
    to_sensor(r, rate, out.angular_rate_rad_s);
    return out;
}

imu_reading imu_sample(const imu_description& d, const body_motion& motion, std::uint64_t sample_us,
                       imu_state& s)
{
    const double seconds = s.sampled ? (sample_us - s.last_sample_us) * 1e-6 : 0;
    const double root = std::sqrt(seconds);
    for (int j = 0; j < 3; ++j)
        if (d.acceleration_bias_walk_mm_s2 > 0)
            s.acceleration_bias_mm_s2[j] += d.acceleration_bias_walk_mm_s2 * root * next_normal(s.random);
    for (int j = 0; j < 3; ++j)
        if (d.angular_rate_bias_walk_rad_s > 0)
            s.angular_rate_bias_rad_s[j] += d.angular_rate_bias_walk_rad_s * root * next_normal(s.random);
    s.sampled = true;
    s.last_sample_us = sample_us;

    imu_reading out = imu_exact(d.basics.mount, motion);
    out.sample_us = sample_us;
    for (int j = 0; j < 3; ++j)
    {
        out.acceleration_mm_s2[j] += s.acceleration_bias_mm_s2[j];
        if (d.acceleration_noise_sd_mm_s2 > 0)
            out.acceleration_mm_s2[j] += d.acceleration_noise_sd_mm_s2 * next_normal(s.random);
    }
    for (int j = 0; j < 3; ++j)
    {
        out.angular_rate_rad_s[j] += s.angular_rate_bias_rad_s[j];
        if (d.angular_rate_noise_sd_rad_s > 0)
            out.angular_rate_rad_s[j] += d.angular_rate_noise_sd_rad_s * next_normal(s.random);
    }
    return out;
}
