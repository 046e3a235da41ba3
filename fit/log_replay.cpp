#include "fit/log_replay.h"

#include <cmath>

#include "app/command_mixing.h"
#include "sim/motion_model.h"
#include "sim/varied_motion.h"

namespace
{
const double pi = 3.14159265358979323846;

// The row whose commands act at each row's time: the last one given at or
// before that time less the delay; rows.size() for none yet.
class Cacting_row
{
public:
    Cacting_row(const std::vector<vehicle_log_row>& rows, double delay_s) : rows(rows), delay(delay_s) {}

    std::size_t at(std::size_t k)
    {
        // A hair of tolerance, so that a delay of whole periods written in
        // decimals acts on the row it names.
        const double since = rows[k].time_s - delay + 1e-9;
        while (next < rows.size() && rows[next].time_s <= since)
            ++next;
        return next == 0 ? rows.size() : next - 1;
    }

private:
    const std::vector<vehicle_log_row>& rows;
    const double delay;
    std::size_t next = 0;
};

void replay_built_in(const replay_vehicle& v, const vehicle_log& log, std::size_t from, std::size_t to,
                     std::size_t window, replay_result& out)
{
    const std::vector<vehicle_log_row>& rows = log.rows;
    const double t0 = rows.front().time_s;
    const auto ms = [&](std::size_t k)
    {
        return static_cast<irr::u32>(std::lround((rows[k].time_s - t0) * 1000));
    };
    car_dynamics trimmed;
    trimmed.steering_offset = v.steering_offset;
    Cacting_row acting(rows, v.command_delay_s);
    motion_state m;
    float throttle = 0, steering = 0;
    for (std::size_t k = 0; k + 1 < to; ++k)
    {
        const std::size_t a = acting.at(k);
        const float given_throttle = a < rows.size() ? static_cast<float>(rows[a].throttle) : 0.f;
        const float given_steering = a < rows.size() ? static_cast<float>(rows[a].steering) : 0.f;
        throttle = smooth_command(throttle, given_throttle, v.motor_smoothing);
        steering = smooth_command(steering, given_steering, v.steering_smoothing);
        if (k < from)
            continue;
        if ((k - from) % window == 0)
        {
            m.speed = static_cast<float>(rows[k].speed_mps * 1000);
            m.last_update_ms = ms(k);
            if (log.has_position || k == from)
            {
                m.x = static_cast<float>(log.has_position ? -rows[k].x_m * 1000 : 0);
                m.z = static_cast<float>(log.has_position ? rows[k].y_m * 1000 : 0);
                m.heading_degrees = static_cast<float>(log.has_heading ? -rows[k].heading_rad * 180 / pi : 0);
            }
        }
        m.throttle = throttle;
        m.steering = steering;
        if (v.steering_offset != 0)
            motion_step(m, ms(k + 1), trimmed);
        else
            motion_step(m, ms(k + 1));
        out.speed_mps.push_back(m.speed / 1000.0);
        out.yaw_rate_rps.push_back(m.yaw_rate);
        // As the telemetry has it: yaw rate times speed.
        out.lateral_acceleration_mps2.push_back(m.yaw_rate * m.speed / 1000.0);
        out.x_m.push_back(-m.x / 1000.0);
        out.y_m.push_back(m.z / 1000.0);
        out.heading_rad.push_back(-m.heading_degrees * pi / 180);
    }
}

void replay_single_track(const replay_vehicle& v, const vehicle_log& log, std::size_t from, std::size_t to,
                         std::size_t window, replay_result& out)
{
    const std::vector<vehicle_log_row>& rows = log.rows;
    const single_track_parameters& p = v.single_track;
    Cacting_row acting(rows, v.command_delay_s);
    single_track_state s;
    for (std::size_t k = 0; k + 1 < to; ++k)
    {
        const std::size_t a = acting.at(k);
        const double throttle = a < rows.size() ? rows[a].throttle : 0;
        const double steering = a < rows.size() ? rows[a].steering : 0;
        const double dt = rows[k + 1].time_s - rows[k].time_s;
        if (k < from)
        {
            single_track_actuators(p, s, throttle, steering, dt);
            continue;
        }
        if ((k - from) % window == 0)
        {
            s.forward_speed_mps = rows[k].speed_mps;
            s.yaw_rate_rps = rows[k].yaw_rate_rps;
            // No sensor gives the lateral speed: the first window takes the
            // rear axle's no slip, the later ones go on with the car's own.
            if (k == from)
                s.lateral_speed_mps = rows[k].yaw_rate_rps * p.rear_axle_to_centre_of_mass_m;
            if (log.has_position || k == from)
            {
                s.x_m = log.has_position ? rows[k].x_m : 0;
                s.y_m = log.has_position ? rows[k].y_m : 0;
                s.heading_rad = log.has_heading ? rows[k].heading_rad : 0;
            }
        }
        single_track_step(p, s, throttle, steering, dt);
        out.speed_mps.push_back(s.forward_speed_mps);
        out.yaw_rate_rps.push_back(s.yaw_rate_rps);
        out.lateral_acceleration_mps2.push_back(s.lateral_acceleration_mps2);
        out.x_m.push_back(s.x_m);
        out.y_m.push_back(s.y_m);
        out.heading_rad.push_back(s.heading_rad);
    }
}
}  // namespace

replay_vehicle replay_vehicle_of(const vehicle_description& vehicle)
{
    replay_vehicle v;
    v.model = vehicle.dynamics.model;
    v.command_delay_s = vehicle.dynamics.command_delay_s;
    if (v.model == vehicle_dynamics::model_kind::built_in)
    {
        v.steering_smoothing = static_cast<float>(vehicle.steering.smoothing_per_frame);
        v.motor_smoothing = static_cast<float>(vehicle.motor.smoothing_per_frame);
        v.steering_offset =
            static_cast<float>(vehicle.steering.centre_offset_deg / vehicle.steering.max_angle_deg);
    }
    else
        v.single_track = single_track_parameters_of(vehicle);
    return v;
}

void replay_log(const replay_vehicle& vehicle, const vehicle_log& log, std::size_t from, std::size_t to,
                std::size_t window_rows, replay_result& out)
{
    out = replay_result();
    if (to > log.rows.size())
        to = log.rows.size();
    if (from >= to)
        return;
    const vehicle_log_row& first = log.rows[from];
    out.speed_mps.push_back(first.speed_mps);
    out.yaw_rate_rps.push_back(first.yaw_rate_rps);
    out.lateral_acceleration_mps2.push_back(first.lateral_acceleration_mps2);
    out.x_m.push_back(log.has_position ? first.x_m : 0);
    out.y_m.push_back(log.has_position ? first.y_m : 0);
    out.heading_rad.push_back(log.has_heading ? first.heading_rad : 0);
    const std::size_t window = window_rows == 0 ? to - from : window_rows;
    if (vehicle.model == vehicle_dynamics::model_kind::built_in)
        replay_built_in(vehicle, log, from, to, window, out);
    else
        replay_single_track(vehicle, log, from, to, window, out);
}

replay_errors replay_errors_of(const replay_result& result, const vehicle_log& log, std::size_t from)
{
    replay_errors e;
    const std::size_t n = result.speed_mps.size();
    if (n < 2)
        return e;
    double speed = 0, yaw = 0;
    for (std::size_t i = 1; i < n; ++i)
    {
        const vehicle_log_row& row = log.rows[from + i];
        speed += (result.speed_mps[i] - row.speed_mps) * (result.speed_mps[i] - row.speed_mps);
        yaw += (result.yaw_rate_rps[i] - row.yaw_rate_rps) * (result.yaw_rate_rps[i] - row.yaw_rate_rps);
    }
    e.speed_mps = std::sqrt(speed / static_cast<double>(n - 1));
    e.yaw_rate_rps = std::sqrt(yaw / static_cast<double>(n - 1));
    return e;
}

std::size_t window_rows_of(const vehicle_log& log, double window_s)
{
    const double period = log.period_s();
    if (!(period > 0) || window_s <= 0)
        return 0;
    const double rows = std::round(window_s / period);
    return rows < 1 ? 1 : static_cast<std::size_t>(rows);
}
