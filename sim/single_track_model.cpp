#include "sim/single_track_model.h"

#include <cmath>

namespace
{
const double pi = 3.14159265358979323846;

double clamp(double value, double low, double high)
{
    return value < low ? low : (value > high ? high : value);
}

// What stays the same in every sub-step of one step.
struct step_constants
{
    double h = 0;           // the sub-step, s
    double servo_keep = 0;  // the share of the wheel angle's distance to its target left after h
    double motor_keep = 0;  // the same for the motor's throttle
    double max_turn = 0;    // the most the wheel angle may change in h, rad; 0: unlimited
    double throttle = 0;    // the throttle command, [-1, 1]
    double target = 0;      // the wheels' target angle, rad
};

// a_x of the header's step 2, m/s^2.
double longitudinal_acceleration(const single_track_parameters& p, double u, double v)
{
    double force = 0;
    if ((u < 0 && v > 0) || (u > 0 && v < 0))
        force = p.brake_mps2 * u;
    else if (u > 0 || (u < 0 && p.reverse))
        force = (p.cm1_mps2 - p.cm2_per_s * std::fabs(v)) * u;
    const double resistance = p.cr0_mps2 + p.cr2_per_m * v * v;
    if (v > 0)
        return force - resistance;
    if (v < 0)
        return force + resistance;
    // At rest the rolling resistance holds the car up to its own size.
    if (force > p.cr0_mps2)
        return force - p.cr0_mps2;
    if (force < -p.cr0_mps2)
        return force + p.cr0_mps2;
    return 0;
}

// The speed after a change dv: it stops at 0 rather than change its sign.
double next_speed(double v, double dv)
{
    const double next = v + dv;
    return (v > 0 && next < 0) || (v < 0 && next > 0) ? 0 : next;
}

// The dynamic model's share at forward speed v.
double dynamic_share(const single_track_parameters& p, double v)
{
    const double speed = std::fabs(v);
    if (speed <= p.kinematic_below_mps)
        return 0;
    if (speed >= p.dynamic_above_mps)
        return 1;
    return (speed - p.kinematic_below_mps) / (p.dynamic_above_mps - p.kinematic_below_mps);
}

// Step 1 of the header's sub-step: the actuators alone.
void actuate(single_track_state& s, const step_constants& c)
{
    const double old_angle = s.wheel_angle_rad;
    double angle = c.target + (old_angle - c.target) * c.servo_keep;
    if (c.max_turn > 0)
        angle = clamp(angle, old_angle - c.max_turn, old_angle + c.max_turn);
    s.wheel_angle_rad = angle;
    s.throttle = c.throttle + (s.throttle - c.throttle) * c.motor_keep;
}

void sub_step(const single_track_parameters& p, single_track_state& s, const step_constants& c)
{
    const double h = c.h;
    // 1. Actuators.
    const double old_angle = s.wheel_angle_rad;
    actuate(s, c);
    const double angle = s.wheel_angle_rad;

    // 2. Longitudinal force.
    const double v = s.forward_speed_mps;
    const double vy = s.lateral_speed_mps;
    const double r = s.yaw_rate_rps;
    const double ax = longitudinal_acceleration(p, s.throttle, v);

    // 3. Lateral motion.
    const double wheelbase = p.wheelbase_m;
    const double lr = p.rear_axle_to_centre_of_mass_m;
    const double lf = wheelbase - lr;
    const double sin_d = std::sin(angle);
    const double cos_d = std::cos(angle);
    const double tan_d = sin_d / cos_d;
    double v_new, vy_new, r_new;
    if (p.model == single_track_parameters::model_kind::kinematic)
    {
        v_new = next_speed(v, h * ax);
        vy_new = v_new * lr * tan_d / wheelbase;
        r_new = v_new * tan_d / wheelbase;
    }
    else
    {
        const double w = dynamic_share(p, v);
        double dv = ax;
        // (I - h J) [d vy, d r] = b, J and b gathered from each share.
        double a11 = 1, a12 = 0, a21 = 0, a22 = 1, b1 = 0, b2 = 0;
        if (w > 0)
        {
            const double speed = std::fabs(v);
            const double front_lateral = vy + lf * r;
            const double rear_lateral = vy - lr * r;
            const double front_slip = (v > 0 ? angle : -angle) - std::atan(front_lateral / speed);
            const double rear_slip = -std::atan(rear_lateral / speed);
            const tyre_force front = pacejka_force(p.front_tyre, front_slip);
            const tyre_force rear = pacejka_force(p.rear_tyre, rear_slip);
            const double front_load = standard_gravity_mps2 * lr / wheelbase;
            const double rear_load = standard_gravity_mps2 * lf / wheelbase;
            const double ff = front_load * front.ratio;
            const double fr = rear_load * rear.ratio;
            // d(slip)/d(vy) is -q for each axle: q = |v| / (v^2 + lateral^2).
            const double kf =
                front_load * front.slope_per_rad * speed / (v * v + front_lateral * front_lateral);
            const double kr = rear_load * rear.slope_per_rad * speed / (v * v + rear_lateral * rear_lateral);
            const double inertia = p.yaw_inertia_per_mass_m2;
            dv += w * (vy * r - ff * sin_d);
            const double f1 = fr + ff * cos_d - v * r;
            const double f2 = (lf * ff * cos_d - lr * fr) / inertia;
            const double j11 = -kr - cos_d * kf;
            const double j12 = kr * lr - cos_d * kf * lf - v;
            const double j21 = (lr * kr - lf * cos_d * kf) / inertia;
            const double j22 = -(lf * lf * cos_d * kf + lr * lr * kr) / inertia;
            const double wh = w * h;
            a11 -= wh * j11;
            a12 -= wh * j12;
            a21 -= wh * j21;
            a22 -= wh * j22;
            b1 += wh * f1;
            b2 += wh * f2;
        }
        v_new = next_speed(v, h * dv);
        double relax = 0;
        if (w < 1)
        {
            // The kinematic values' own change over the sub-step, and the
            // implicit relaxation onto the new ones.
            const double share = 1 - w;
            relax = share * h / kinematic_relaxation_s;
            const double tan_old = std::tan(old_angle);
            const double vy_k0 = v * lr * tan_old / wheelbase;
            const double r_k0 = v * tan_old / wheelbase;
            const double vy_k1 = v_new * lr * tan_d / wheelbase;
            const double r_k1 = v_new * tan_d / wheelbase;
            a11 += relax;
            a22 += relax;
            b1 += share * (vy_k1 - vy_k0) - relax * (vy - vy_k1);
            b2 += share * (r_k1 - r_k0) - relax * (r - r_k1);
        }
        // A car past its grip can make I - h J nearly singular (the
        // spinning car's growing mode); the explicit step serves it then.
        const double det = a11 * a22 - a12 * a21;
        if (det > 0.25)
        {
            vy_new = vy + (b1 * a22 - b2 * a12) / det;
            r_new = r + (a11 * b2 - a21 * b1) / det;
        }
        else
        {
            vy_new = vy + b1 / (1 + relax);
            r_new = r + b2 / (1 + relax);
        }
    }
    s.forward_acceleration_mps2 = (v_new - v) / h - vy_new * r_new;
    s.lateral_acceleration_mps2 = (vy_new - vy) / h + v_new * r_new;
    s.forward_speed_mps = v_new;
    s.lateral_speed_mps = vy_new;
    s.yaw_rate_rps = r_new;

    // 4. Pose: the centre of mass moves along the heading halfway through
    // the turn (a first-order step along the new heading would lag the
    // path by half a sub-step's turn).
    const double middle = s.heading_rad + 0.5 * h * r_new;
    double heading = s.heading_rad + h * r_new;
    if (heading > pi)
        heading -= 2 * pi;
    else if (heading <= -pi)
        heading += 2 * pi;
    s.heading_rad = heading;
    const double cos_h = std::cos(middle);
    const double sin_h = std::sin(middle);
    s.x_m += h * (v_new * cos_h - vy_new * sin_h);
    s.y_m += h * (v_new * sin_h + vy_new * cos_h);
}
}  // namespace

int single_track_sub_steps(const single_track_parameters& p, double dt_s)
{
    if (!(dt_s > 0))
        return 0;
    // A step that is a whole number of sub-steps takes that many, whatever
    // the rounding of the quotient.
    const double n = std::ceil(dt_s / p.sub_step_s - 1e-9);
    return n < 1 ? 1 : static_cast<int>(n);
}

namespace
{
step_constants constants_of(const single_track_parameters& p, int n, double throttle, double steering,
                            double dt_s)
{
    step_constants c;
    c.h = dt_s / n;
    c.servo_keep = p.servo_time_constant_s > 0 ? std::exp(-c.h / p.servo_time_constant_s) : 0;
    c.motor_keep = p.motor_time_constant_s > 0 ? std::exp(-c.h / p.motor_time_constant_s) : 0;
    c.max_turn = p.servo_rate_rad_s > 0 ? p.servo_rate_rad_s * c.h : 0;
    c.throttle = clamp(throttle, -1, 1);
    c.target = clamp(p.max_wheel_angle_rad * clamp(steering, -1, 1) + p.centre_offset_rad,
                     -p.max_wheel_angle_rad, p.max_wheel_angle_rad);
    return c;
}
}  // namespace

void single_track_step(const single_track_parameters& p, single_track_state& s, double throttle,
                       double steering, double dt_s)
{
    const int n = single_track_sub_steps(p, dt_s);
    if (n == 0)
        return;
    const step_constants c = constants_of(p, n, throttle, steering, dt_s);
    for (int i = 0; i < n; ++i)
        sub_step(p, s, c);
}

void single_track_actuators(const single_track_parameters& p, single_track_state& s, double throttle,
                            double steering, double dt_s)
{
    const int n = single_track_sub_steps(p, dt_s);
    if (n == 0)
        return;
    const step_constants c = constants_of(p, n, throttle, steering, dt_s);
    for (int i = 0; i < n; ++i)
        actuate(s, c);
}
