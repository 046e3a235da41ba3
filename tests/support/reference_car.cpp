#include "tests/support/reference_car.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
const double g = 9.80665;
// The model's relaxation onto the kinematic values (sim/single_track_model.h
// states it; the number is the physics, so it is written here again).
const double relaxation = 0.02;

double sign(double v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Peak-normalised lateral force of one axle, ISO frame (odd in the slip).
double magic_formula(const double* t, double slip)
{
    const double b = t[0], c = t[1], d = t[2], e = t[3];
    const double x = b * slip;
    return d * std::sin(c * std::atan(x - e * (x - std::atan(x))));
}

double drive_force(const reference_car_parameters& p, double u, double v)
{
    double drive = 0;
    if (u * v < 0)
        drive = p.brake * u;
    else if (u > 0 || (u < 0 && p.reverse))
        drive = (p.cm1 - p.cm2 * std::fabs(v)) * u;
    const double resist = p.cr0 + p.cr2 * v * v;
    if (v != 0)
        return drive - sign(v) * resist;
    return sign(drive) * std::max(std::fabs(drive) - p.cr0, 0.0);
}

// A small deterministic generator: SplitMix64.
class Crandom
{
public:
    explicit Crandom(std::uint64_t seed) : state(seed) {}
    double uniform()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) / 9007199254740992.0;
    }
    double between(double low, double high) { return low + (high - low) * uniform(); }
    double gaussian()
    {
        const double u1 = 1 - uniform(), u2 = uniform();
        return std::sqrt(-2 * std::log(u1)) * std::cos(2 * 3.14159265358979323846 * u2);
    }

private:
    std::uint64_t state;
};
}  // namespace

Creference_car::Creference_car(const reference_car_parameters& parameters, double step_s)
    : p(parameters), step(step_s)
{
}

void Creference_car::command(double t, double throttle, double steering)
{
    commands.push_back({t, std::clamp(throttle, -1.0, 1.0), std::clamp(steering, -1.0, 1.0)});
}

const Creference_car::given& Creference_car::acting_at(double t) const
{
    static const given rest{-1e300, 0, 0};
    // The latest command given at or before t - delay.
    const auto after = std::upper_bound(commands.begin(), commands.end(), t,
                                        [this](double time, const given& c) { return time < c.t + p.delay; });
    return after == commands.begin() ? rest : *(after - 1);
}

reference_car_state Creference_car::derivative(const reference_car_state& s, const given& acting) const
{
    reference_car_state d;
    // Actuators, ISO frame: a wheel angle to the right is negative.
    const double target = -std::clamp(p.max_angle * acting.steering + p.offset, -p.max_angle, p.max_angle);
    double rate = (target - s.angle) / p.servo_tau;
    if (p.servo_rate > 0)
        rate = std::clamp(rate, -p.servo_rate, p.servo_rate);
    d.angle = rate;
    d.throttle = (acting.throttle - s.throttle) / p.motor_tau;

    const double length = p.wheelbase, behind = p.centre_of_mass_ahead, ahead = length - behind;
    const double ax = drive_force(p, s.throttle, s.vx);
    const double tan_angle = std::tan(s.angle);
    const double vy_kinematic = s.vx * behind * tan_angle / length;
    const double r_kinematic = s.vx * tan_angle / length;

    double w = 0;
    if (!p.kinematic)
        w = std::clamp((std::fabs(s.vx) - p.blend_low) / (p.blend_high - p.blend_low), 0.0, 1.0);
    double dvx = ax, dvy_dynamic = 0, dr_dynamic = 0;
    if (w > 0)
    {
        const double speed = std::fabs(s.vx);
        const double slip_front = sign(s.vx) * s.angle - std::atan((s.vy + ahead * s.r) / speed);
        const double slip_rear = -std::atan((s.vy - behind * s.r) / speed);
        const double force_front = g * behind / length * magic_formula(p.front, slip_front);
        const double force_rear = g * ahead / length * magic_formula(p.rear, slip_rear);
        dvx += w * (s.vy * s.r - force_front * std::sin(s.angle));
        dvy_dynamic = force_rear + force_front * std::cos(s.angle) - s.vx * s.r;
        dr_dynamic = (ahead * force_front * std::cos(s.angle) - behind * force_rear) / p.yaw_inertia_per_mass;
    }
    d.vx = dvx;
    // The kinematic values' own rates of change.
    const double sec2 = 1 / (std::cos(s.angle) * std::cos(s.angle));
    const double dvy_kinematic = behind / length * (dvx * tan_angle + s.vx * d.angle * sec2);
    const double dr_kinematic = (dvx * tan_angle + s.vx * d.angle * sec2) / length;
    if (p.kinematic)
    {
        d.vy = dvy_kinematic;
        d.r = dr_kinematic;
    }
    else
    {
        d.vy = w * dvy_dynamic + (1 - w) * (dvy_kinematic + (vy_kinematic - s.vy) / relaxation);
        d.r = w * dr_dynamic + (1 - w) * (dr_kinematic + (r_kinematic - s.r) / relaxation);
    }
    const double vy = p.kinematic ? vy_kinematic : s.vy;
    const double r = p.kinematic ? r_kinematic : s.r;
    d.yaw = r;
    d.x = s.vx * std::cos(s.yaw) - vy * std::sin(s.yaw);
    d.y = s.vx * std::sin(s.yaw) + vy * std::cos(s.yaw);
    return d;
}

void Creference_car::integrate(double until, const given& acting)
{
    const auto add = [](const reference_car_state& a, const reference_car_state& b, double k)
    {
        reference_car_state out;
        out.x = a.x + k * b.x;
        out.y = a.y + k * b.y;
        out.yaw = a.yaw + k * b.yaw;
        out.vx = a.vx + k * b.vx;
        out.vy = a.vy + k * b.vy;
        out.r = a.r + k * b.r;
        out.angle = a.angle + k * b.angle;
        out.throttle = a.throttle + k * b.throttle;
        return out;
    };
    while (now < until)
    {
        const double h = std::min(step, until - now);
        const double vx_before = x.vx;
        const reference_car_state k1 = derivative(x, acting);
        const reference_car_state k2 = derivative(add(x, k1, h / 2), acting);
        const reference_car_state k3 = derivative(add(x, k2, h / 2), acting);
        const reference_car_state k4 = derivative(add(x, k3, h), acting);
        reference_car_state next = x;
        next = add(next, k1, h / 6);
        next = add(next, k2, h / 3);
        next = add(next, k3, h / 3);
        next = add(next, k4, h / 6);
        // The speed stops at 0 rather than change its sign.
        if (vx_before * next.vx < 0)
            next.vx = 0;
        if (p.kinematic)
        {
            const double tan_angle = std::tan(next.angle);
            next.vy = next.vx * p.centre_of_mass_ahead * tan_angle / p.wheelbase;
            next.r = next.vx * tan_angle / p.wheelbase;
        }
        x = next;
        now = (until - now <= step) ? until : now + h;
    }
}

void Creference_car::advance_to(double t)
{
    while (now < t)
    {
        // Up to the next time a command starts to act, or t.
        double end = t;
        for (auto it = commands.rbegin(); it != commands.rend(); ++it)
        {
            const double starts = it->t + p.delay;
            if (starts <= now)
                break;
            end = std::min(end, starts);
        }
        const given acting = acting_at(now);
        integrate(end, acting);
        now = end;
    }
}

std::vector<reference_log_row> reference_log(const reference_car_parameters& car,
                                             const reference_drive& drive)
{
    Creference_car reference(car);
    // The drive's choices and the sensors' noise come from generators of
    // their own, so that a log with noise and one without drive alike.
    Crandom random(drive.seed);
    Crandom noise(drive.seed ^ 0x5DEECE66Dull);
    std::vector<reference_log_row> rows;
    const int count = static_cast<int>(std::lround(drive.duration_s / drive.period_s)) + 1;
    double speed_target = drive.lowest_speed_mps;
    double speed_until = 0;
    bool braking = false;
    int steering_kind = 0;
    double steering_until = 0, steering_value = 0, steering_frequency = 0, steering_phase = 0;
    for (int k = 0; k < count; ++k)
    {
        const double t = k * drive.period_s;
        reference.advance_to(t);
        const double v = reference.forward_speed();
        if (t >= speed_until)
        {
            speed_until = t + random.between(2, 6);
            speed_target = random.between(drive.lowest_speed_mps, drive.highest_speed_mps);
            braking = drive.brakes && random.uniform() < 0.3;
        }
        if (t >= steering_until)
        {
            steering_until = t + random.between(1, 4);
            steering_kind = static_cast<int>(random.uniform() * 3);
            steering_value = random.between(-1, 1);
            steering_frequency = random.between(0.2, 1.5);
            steering_phase = random.between(0, 6.283185307179586);
        }
        double throttle = std::clamp(0.25 + 1.2 * (speed_target - v), -1.0, 1.0);
        if (braking && v > speed_target + 0.3)
            throttle = -0.9;
        double steering = steering_value;
        if (steering_kind == 1)
            steering = steering_value * std::sin(6.283185307179586 * steering_frequency * t + steering_phase);
        else if (steering_kind == 2)
            steering = std::fmod(t, 2.0) < 1.0 ? steering_value : -steering_value;
        // Keep the lateral acceleration near the limit at most.
        if (std::fabs(v) > 0.1)
        {
            const double angle = std::atan(drive.lateral_limit_mps2 * car.wheelbase / (v * v));
            steering = std::clamp(steering, -angle / car.max_angle, angle / car.max_angle);
        }
        reference.command(t, throttle, steering);

        // What the car's own sensors say at t.
        const reference_car_state& s = reference.state();
        reference_log_row row;
        row.time_s = t;
        row.steering = std::clamp(steering, -1.0, 1.0);
        row.throttle = throttle;
        row.speed_mps = v + drive.speed_noise_mps * noise.gaussian();
        row.yaw_rate_rps = reference.yaw_rate() + drive.yaw_rate_noise_rps * noise.gaussian();
        row.lateral_acceleration_mps2 = -(s.vx * s.r);
        row.x_m = reference.floor_x();
        row.y_m = reference.floor_y();
        row.heading_rad = reference.heading();
        rows.push_back(row);
    }
    return rows;
}

std::string reference_log_csv(const std::vector<reference_log_row>& rows)
{
    std::string out =
        "time_s,steering,throttle,speed_mps,yaw_rate_rps,lateral_acceleration_mps2,x_m,y_m,heading_rad\n";
    char line[400];
    for (const reference_log_row& r : rows)
    {
        std::snprintf(line, sizeof line, "%.3f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f\n", r.time_s,
                      r.steering, r.throttle, r.speed_mps, r.yaw_rate_rps, r.lateral_acceleration_mps2, r.x_m,
                      r.y_m, r.heading_rad);
        out += line;
    }
    return out;
}
