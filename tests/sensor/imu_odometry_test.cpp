// The IMU against the motion's own accelerations (second differences of the
// mount point's path, worked out apart from the IMU's formula) and at rest
// in every attitude; the odometry against the distance the built-in motion
// model drives.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sensor/imu.h"
#include "sensor/odometry.h"
#include "sim/motion_model.h"

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double g = standard_gravity_mm_s2;

sensor_mount mounted(double forward, double right, double up, double yaw = 0, double pitch = 0,
                     double roll = 0)
{
    sensor_mount m;
    m.forward_mm = forward;
    m.right_mm = right;
    m.up_mm = up;
    m.yaw_deg = yaw;
    m.pitch_deg = pitch;
    m.roll_deg = roll;
    return m;
}

// A car that turns with a yaw rate changing at a steady rate while its speed
// does too: heading psi(t) (rad, > 0 turned right), body velocity (u, v).
struct path
{
    double u0, a;      // forward speed mm/s and its rate
    double v0, b;      // sideways (right) speed and its rate
    double w0, alpha;  // yaw rate rad/s and its rate

    double psi(double t) const { return w0 * t + 0.5 * alpha * t * t; }
    // The body origin on the floor (x forward at t = 0, y to the right then),
    // by Simpson's rule over fine steps: the integral of the velocity turned
    // by psi.
    void origin(double t, double& x, double& y) const
    {
        const int n = 2000;
        const double h = t / n;
        x = y = 0;
        for (int k = 0; k <= n; ++k)
        {
            const double s = k * h, weight = (k == 0 || k == n) ? 1 : (k % 2 ? 4 : 2);
            const double u = u0 + a * s, v = v0 + b * s, p = psi(s);
            x += weight * (u * std::cos(p) - v * std::sin(p));
            y += weight * (u * std::sin(p) + v * std::cos(p));
        }
        x *= h / 3;
        y *= h / 3;
    }
    // A point fixed in the body at (f, r).
    void point(double t, double f, double r, double& x, double& y) const
    {
        origin(t, x, y);
        const double p = psi(t);
        x += f * std::cos(p) - r * std::sin(p);
        y += f * std::sin(p) + r * std::cos(p);
    }
    body_motion at(double t) const
    {
        body_motion m;
        m.forward_mm_s = u0 + a * t;
        m.right_mm_s = v0 + b * t;
        m.forward_acceleration_mm_s2 = a;
        m.right_acceleration_mm_s2 = b;
        m.yaw_rate_rad_s = w0 + alpha * t;
        m.yaw_acceleration_rad_s2 = alpha;
        return m;
    }
};
}  // namespace

TEST(imu, at_rest_it_reads_gravity_along_whichever_axis_points_down)
{
    struct case_
    {
        sensor_mount mount;
        double expected[3];
    };
    const case_ cases[] = {
        {mounted(0, 0, 0), {0, 0, -g}},
        {mounted(50, -20, 30, 90), {0, 0, -g}},    // yawed: gravity still down
        {mounted(0, 0, 0, 0, 90), {g, 0, 0}},      // looking up: its forward is up
        {mounted(0, 0, 0, 0, -90), {-g, 0, 0}},    // looking down
        {mounted(0, 0, 0, 0, 0, 90), {0, -g, 0}},  // right side down
        {mounted(0, 0, 0, 30, 30, 0), {g / 2, 0, -g * std::sqrt(3) / 2}},
    };
    for (const case_& c : cases)
    {
        const imu_reading r = imu_exact(c.mount, body_motion());
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_NEAR(r.acceleration_mm_s2[j], c.expected[j], 1e-9) << j;
            EXPECT_EQ(r.angular_rate_rad_s[j], 0);
        }
    }
}

TEST(imu, it_reads_the_acceleration_of_its_own_point_of_the_car)
{
    const path paths[] = {
        {2000, 1500, 0, 0, 0, 0},       // straight, speeding up
        {3000, 0, 0, 0, 1.5, 0},        // a steady circle
        {2500, -800, 0, 0, 0.5, 2.0},   // a tightening turn while braking
        {1500, 300, 200, -400, -1, 3},  // sliding, turning left then right
    };
    const sensor_mount mounts[] = {mounted(0, 0, 0), mounted(120, 0, 20), mounted(-80, 35, 0),
                                   mounted(100, -40, 10, 90), mounted(60, 20, 0, -30)};
    const double t = 0.7, h = 1e-3;
    for (const path& p : paths)
        for (const sensor_mount& m : mounts)
        {
            // Second differences of the point's path, in the body's axes at t.
            double x[3], y[3];
            for (int k = 0; k < 3; ++k)
                p.point(t + (k - 1) * h, m.forward_mm, m.right_mm, x[k], y[k]);
            const double ax = (x[0] - 2 * x[1] + x[2]) / (h * h), ay = (y[0] - 2 * y[1] + y[2]) / (h * h);
            const double psi = p.psi(t);
            const double forward = ax * std::cos(psi) + ay * std::sin(psi);
            const double right = -ax * std::sin(psi) + ay * std::cos(psi);
            // Into the sensor's axes: yawed by the mount.
            const double c = std::cos(m.yaw_deg * pi / 180), s = std::sin(m.yaw_deg * pi / 180);
            const imu_reading r = imu_exact(m, p.at(t));
            EXPECT_NEAR(r.acceleration_mm_s2[0], c * forward + s * right, 0.05)
                << p.u0 << " " << m.forward_mm;
            EXPECT_NEAR(r.acceleration_mm_s2[1], -s * forward + c * right, 0.05)
                << p.u0 << " " << m.forward_mm;
            EXPECT_NEAR(r.acceleration_mm_s2[2], -g, 1e-9);
            EXPECT_NEAR(r.angular_rate_rad_s[2], p.w0 + p.alpha * t, 1e-12);
        }
}

TEST(imu, the_built_in_models_motion_is_its_own_acceleration_and_stops_without_a_jolt)
{
    motion_state s;
    s.throttle = 1;
    s.steering = 0.5f;
    motion_state previous = s;
    motion_step(s, 16);
    body_motion m = built_in_motion(previous, s, 0.016);
    EXPECT_EQ(m.forward_acceleration_mm_s2, double(s.acceleration));
    EXPECT_NEAR(m.yaw_acceleration_rad_s2, s.yaw_rate / 0.016, 1e-6);
    // Braking to a standstill: the frame that stops the car feels the change
    // of speed, not the model's braking figure beyond it.
    s.throttle = -1;
    for (unsigned t = 32; s.speed > 0; t += 16)
    {
        previous = s;
        motion_step(s, t);
    }
    m = built_in_motion(previous, s, 0.016);
    EXPECT_NEAR(m.forward_acceleration_mm_s2, -previous.speed / 0.016, 1e-6);
    EXPECT_GT(m.forward_acceleration_mm_s2, s.acceleration);
    previous = s;
    motion_step(s, 100000);
    EXPECT_EQ(built_in_motion(previous, s, 0.016).forward_acceleration_mm_s2, 0);
}

TEST(imu, biases_walk_by_their_deviation_per_root_second_and_noise_is_white)
{
    imu_description d;
    d.acceleration_bias_mm_s2[0] = 50;
    d.angular_rate_bias_rad_s[2] = 0.01;
    d.acceleration_bias_walk_mm_s2 = 2;
    d.angular_rate_noise_sd_rad_s = 0.003;
    // Many IMUs of different seeds, 100 s at 100 Hz: the forward bias then
    // spreads by 2 * sqrt(100) = 20 mm/s^2 about its start.
    double sum = 0, squares = 0, noise = 0;
    const int runs = 400;
    for (int k = 0; k < runs; ++k)
    {
        imu_state s = imu_start(d, 1000 + k);
        imu_reading r;
        for (int i = 0; i <= 10000; ++i)
            r = imu_sample(d, body_motion(), i * 10000ull, s);
        const double drift = s.acceleration_bias_mm_s2[0] - 50;
        sum += drift;
        squares += drift * drift;
        EXPECT_NEAR(r.acceleration_mm_s2[0], s.acceleration_bias_mm_s2[0], 1e-9)
            << "no white noise asked for";
        const double e = r.angular_rate_rad_s[2] - 0.01;
        noise += e * e;
    }
    EXPECT_NEAR(sum / runs, 0, 3 * 20 / std::sqrt(runs));
    EXPECT_NEAR(std::sqrt(squares / runs), 20, 2);
    EXPECT_NEAR(std::sqrt(noise / runs), 0.003, 0.0004);
    // The same seed, the same samples.
    imu_state a = imu_start(d, 9), b = imu_start(d, 9);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(imu_sample(d, body_motion(), i * 1000ull, a).angular_rate_rad_s[2],
                  imu_sample(d, body_motion(), i * 1000ull, b).angular_rate_rad_s[2]);
}

namespace
{
odometry_description encoders(double track_mm, int ticks, double slip_s = 0)
{
    odometry_description d;
    d.wheel_radius_mm = 24;
    d.ticks_per_revolution = ticks;
    d.track_mm = track_mm;
    d.slip_s = slip_s;
    d.basics.mount.forward_mm = -100;  // the rear axle
    return d;
}
}  // namespace

TEST(odometry, the_ticks_measure_the_distance_the_motion_model_drives)
{
    const odometry_description d = encoders(0, 512);
    const double per_tick = 2 * pi * 24 / 512;
    motion_state s;
    s.throttle = 0.7f;
    odometry_state o;
    double driven = 0;
    for (unsigned t = 16; t <= 3000; t += 16)
    {
        const motion_state previous = s;
        motion_step(s, t);
        driven += std::hypot(double(s.x) - previous.x, double(s.z) - previous.z);
        odometry_step(d, built_in_motion(previous, s, 0.016), 0.016, o);
    }
    const odometry_reading r = odometry_sample(d, 3000000, o);
    EXPECT_NEAR(r.left_ticks * per_tick, driven, per_tick + 0.05);
    EXPECT_EQ(r.left_ticks, r.right_ticks);
}

TEST(odometry, in_a_turn_the_outer_wheel_counts_more_and_the_ticks_give_the_yaw_rate)
{
    // A steady right turn: 2000 mm/s at 1 rad/s, wheels 160 mm apart.
    const odometry_description d = encoders(160, 4096);
    body_motion m;
    m.forward_mm_s = 2000;
    m.yaw_rate_rad_s = 1;
    odometry_state o;
    odometry_sample(d, 0, o);
    for (int frame = 0; frame < 50; ++frame)
        odometry_step(d, m, 0.01, o);
    const odometry_reading r = odometry_sample(d, 500000, o);
    const double per_tick = 2 * pi * 24 / 4096;
    EXPECT_GT(r.left_ticks, r.right_ticks);
    EXPECT_NEAR(r.left_ticks * per_tick, 0.5 * (2000 + 80), per_tick);
    EXPECT_NEAR(r.right_ticks * per_tick, 0.5 * (2000 - 80), per_tick);
    EXPECT_NEAR(r.speed_mm_s, 2000, 2 * per_tick / 0.5);
    EXPECT_NEAR(r.yaw_rate_rad_s, 1, 2 * per_tick / 0.5 / 160);
}

TEST(odometry, slip_runs_the_wheels_ahead_when_speeding_up_and_ticks_count_down_backwards)
{
    struct case_
    {
        double speed, acceleration, slip_s;
        std::int64_t ticks;  // after 1 s, at 100 ticks a turn of 150.8 mm
    };
    const case_ cases[] = {
        {1508, 0, 0.1, 1000},    // no acceleration: no slip
        {1508, 754, 0.1, 1050},  // 75.4 mm/s of slip: half a turn more
        {1508, -754, 0.1, 950},  // braking: the wheels lag
        {-1508, 0, 0, -1000},    // backwards
        {-0.01, 0, 0, -1},       // a hair backwards is a tick below 0
    };
    for (const case_& c : cases)
    {
        const odometry_description d = encoders(0, 100, c.slip_s);
        body_motion m;
        m.forward_mm_s = c.speed;
        m.forward_acceleration_mm_s2 = c.acceleration;
        odometry_state o;
        for (int frame = 0; frame < 100; ++frame)
            odometry_step(d, m, 0.01, o);
        EXPECT_NEAR(double(odometry_sample(d, 1000000, o).left_ticks), double(c.ticks), 1) << c.speed;
    }
}
