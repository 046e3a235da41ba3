#include "session/snapshot_check.h"

#include <cmath>
#include <cstdio>

#include "car/car_limits.h"
#include "judge/run_rule.h"

namespace
{
// The Park-Miller generators' states (sim/Clidar_noise.h).
const irr::u32 lowest_state = 1;
const irr::u32 highest_state = 2147483646u;
// The polar method's variates never pass sqrt(-2 ln r2) for the smallest r2
// two uniform draws of 2^-62 can make (about 13.1).
const double largest_variate = 16;
// How far a reading may pass its beam's length by its noise, in standard
// deviations: beyond what the Gaussian source can draw (above).
const double noise_deviations = largest_variate;

std::string number_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The snapshot's fields, checked one after the other: the first that fails
// leaves its line in error and every later check passes without looking.
class checks
{
public:
    explicit checks(std::string& out) : error(out) {}

    bool ok() const { return good; }

    // A number in [low, high] (either may be infinite), unit after it.
    void number(const char* name, double value, double low, double high, const char* unit)
    {
        if (!good || (std::isfinite(value) && value >= low && value <= high))
            return;
        std::string why;
        if (!std::isfinite(value))
            why = "a run holds only finite numbers";
        else if (std::isinf(low))
            why = "a run reaches at most " + number_text(high) + unit;
        else if (std::isinf(high))
            why = "a run reaches no less than " + number_text(low) + unit;
        else
            why = "a run reaches " + number_text(low) + " to " + number_text(high) + unit;
        fail(std::string(name) + " is " + number_text(value) + unit + "; " + why);
    }
    void finite(const char* name, double value, const char* unit)
    {
        number(name, value, -INFINITY, INFINITY, unit);
    }
    // What a field must be; what(), the line saying it is not, is made
    // only then (restores are many, their faults few).
    template <class What>
    void holds(bool condition, What what)
    {
        if (good && !condition)
            fail(what());
    }
    void generator(const char* name, irr::u32 state)
    {
        holds(state >= lowest_state && state <= highest_state,
              [&]
              {
                  return std::string(name) + " is " + std::to_string(state) +
                         "; a Park-Miller generator holds 1 to 2147483646";
              });
    }

private:
    void fail(const std::string& what)
    {
        good = false;
        error = "the snapshot's " + what;
    }

    std::string& error;
    bool good = true;
};
}  // namespace

bool check_snapshot(const session_snapshot& s, const car_description& car, const car_limits& limits,
                    const snapshot_reach& reach, std::string& error)
{
    checks c(error);
    const frame_record& r = s.record;
    const car_state& k = s.car;

    // Times: frame n happens at n * frame_ms, never past the cap.
    c.holds(r.time_ms <= max_run_ms,
            [&]
            {
                return "time " + std::to_string(r.time_ms) + " ms lies past the " +
                       std::to_string(max_run_ms / 1000) + " s a run may last";
            });
    c.holds(static_cast<std::uint64_t>(r.frames) * reach.frame_ms == r.time_ms,
            [&]
            {
                return "time " + std::to_string(r.time_ms) + " ms is not its " + std::to_string(r.frames) +
                       " frames of " + std::to_string(reach.frame_ms) + " ms";
            });
    c.holds(k.last_update_ms <= r.time_ms && r.time_ms - k.last_update_ms <= reach.frame_ms,
            [&]
            {
                return "car's latest motion step at " + std::to_string(k.last_update_ms) +
                       " ms is not its frame's (" + std::to_string(r.time_ms) + " ms)";
            });
    c.holds(k.laps.last_crossing_ms <= r.time_ms,
            [&]
            {
                return "latest passage through the arch at " + std::to_string(k.laps.last_crossing_ms) +
                       " ms comes after its time, " + std::to_string(r.time_ms) + " ms";
            });
    c.holds(r.lap_elapsed_ms <= r.time_ms,
            [&]
            {
                return "current lap of " + std::to_string(r.lap_elapsed_ms) + " ms is longer than the run, " +
                       std::to_string(r.time_ms) + " ms";
            });
    const double time_s = r.time_ms / 1000.0;

    // What the car can do in that time (car/car_limits.h), and where it can be.
    const double top_speed = top_speed_mm_s(limits, time_s, reach.frame_ms);
    const double top_acceleration = top_acceleration_mm_s2(limits, top_speed, reach.frame_ms);
    const double margin = 1000 + top_speed * time_s;
    const double x_low = reach.min_x - margin, x_high = reach.max_x + margin;
    const double z_low = reach.min_z - margin, z_high = reach.max_z + margin;
    const double command = car_limits::max_command;

    // The pose: on the floor, at the body's height, neither pitched nor rolled.
    c.number("car x", k.position.X, x_low, x_high, " mm");
    c.number("car z", k.position.Z, z_low, z_high, " mm");
    c.holds(k.position.Y == reach.body_y,
            [&]
            {
                return "car height " + number_text(k.position.Y) + " mm is not its body's, " +
                       number_text(reach.body_y) + " mm: the car would leave the floor";
            });
    c.holds(k.rotation.X == reach.pitch && k.rotation.Z == reach.roll,
            [&]
            {
                return "car rotation about X and Z (" + number_text(k.rotation.X) + ", " +
                       number_text(k.rotation.Z) + " degrees) is not the body's (" +
                       number_text(reach.pitch) + ", " + number_text(reach.roll) +
                       "): the car would leave the floor";
            });
    const double turned = 360 + limits.yaw_rate_rad_s * 180 / 3.14159265358979323846 * time_s;
    c.number("car heading", k.rotation.Y, reach.start_heading - turned, reach.start_heading + turned,
             " degrees");
    c.number("car speed", k.speed, 0, top_speed, " mm/s");
    c.number("car acceleration", k.acceleration, -top_acceleration, top_acceleration, " mm/s^2");
    c.number("car yaw rate", k.yaw_rate, -limits.yaw_rate_rad_s, limits.yaw_rate_rad_s, " rad/s");

    // The commands, smoothed and mixed, and those waiting in the delay line.
    c.number("car throttle", k.throttle, -command, command, "");
    c.number("car steering", k.steering, -command, command, "");
    c.number("car wheels' steering", k.wheel_steering, -command, command, "");
    c.number("car user steering", k.user_steering, -command, command, "");
    c.number("car user throttle", k.user_throttle, -command, command, "");
    c.number("car steering command", k.steering_command, -command, command, "");
    c.number("car throttle command", k.throttle_command, -command, command, "");
    for (const Ccommand_delay::commands& p : k.delay.pending())
    {
        c.number("car delayed throttle", p.throttle, -command, command, "");
        c.number("car delayed steering", p.steering, -command, command, "");
    }

    // The rangefinders: readings within their beams, generators their
    // generators can hold.
    c.holds(k.rangefinders.size() == car.rangefinders.size(),
            [&]
            {
                return "car has " + std::to_string(k.rangefinders.size()) + " rangefinders, not its car's " +
                       std::to_string(car.rangefinders.size());
            });
    double lowest_reading = 0, highest_reading = 0;
    for (std::size_t i = 0; c.ok() && i < k.rangefinders.size(); ++i)
    {
        const rangefinder_description& d = car.rangefinders[i];
        const rangefinder_state& l = k.rangefinders[i];
        const double spread = std::fabs(d.noise_mean_mm) + noise_deviations * d.noise_stddev_mm;
        lowest_reading = std::min(lowest_reading, -spread);
        highest_reading = std::max(highest_reading, d.range_mm + spread);
        c.number("rangefinder reading", l.distance, -spread, d.range_mm + spread, " mm");
        c.generator("rangefinder noise state", l.generator);
        c.generator("rangefinder dropout state", l.dropout_generator);
        c.number("rangefinder saved variate", l.saved, -largest_variate, largest_variate, "");
    }

    // The lap timing.
    const lap_timing& laps = k.laps;
    c.holds(laps.lap_count == laps.lap_times.size(),
            [&]
            {
                return "lap count " + std::to_string(laps.lap_count) + " is not its " +
                       std::to_string(laps.lap_times.size()) + " lap times";
            });
    for (irr::f32 t : laps.lap_times)
        c.number("lap time", t, 0, time_s, " s");
    c.number("best lap", laps.best_lap_seconds, 0, time_s, " s");

    // The record of the latest frame, as the observation and the outputs read it.
    c.number("record x", r.x, x_low, x_high, " mm");
    c.number("record z", r.z, z_low, z_high, " mm");
    c.number("record heading", r.heading_degrees, reach.start_heading - turned, reach.start_heading + turned,
             " degrees");
    c.number("record speed", r.speed, 0, top_speed, " mm/s");
    c.number("record acceleration", r.acceleration, -top_acceleration, top_acceleration, " mm/s^2");
    c.number("record yaw rate", r.yaw_rate, -limits.yaw_rate_rad_s, limits.yaw_rate_rad_s, " rad/s");
    for (irr::f32 reading : {r.left, r.right, r.front, r.top})
        c.number("record reading", reading, lowest_reading, highest_reading, " mm");
    c.number("record steering command", r.steering_command, -command, command, "");
    c.number("record throttle command", r.throttle_command, -command, command, "");
    c.number("record last lap", r.last_lap_s, 0, time_s, " s");
    c.number("record best lap", r.best_lap_s, 0, time_s, " s");
    const double line = reach.line_mm;
    c.number("record progress", r.progress_mm, 0, line, " mm");
    c.finite("record lateral offset", r.lateral_mm, " mm");
    c.finite("record distance", r.distance_mm, " mm");
    c.finite("record lap progress", r.lap_progress_mm, " mm");

    // The judgement and the progress along the centre line.
    for (const Clap_judge::lap& lap : s.judge.done)
    {
        c.number("judged lap time", lap.time_s, 0, time_s, " s");
        c.finite("judged lap progress", lap.progress_mm, " mm");
    }
    c.finite("judged lap progress", s.judge.lap_progress, " mm");
    if (s.has_tracker)
    {
        const Cprogress_tracker::memo& t = s.tracker;
        c.number("tracker x", t.last_x, x_low, x_high, " mm");
        c.number("tracker z", t.last_z, z_low, z_high, " mm");
        c.number("tracker progress", t.last.progress, 0, line, " mm");
        c.finite("tracker offset", t.last.offset, " mm");
        c.number("tracker half width", t.last.half_width, 0, INFINITY, " mm");
        c.number("tracker distance", t.last.distance, 0, INFINITY, " mm");
        c.holds(t.last.segment < reach.line_points,
                [&]
                {
                    return "tracker segment " + std::to_string(t.last.segment) +
                           " is not one of the centre line's " + std::to_string(reach.line_points);
                });
        c.finite("tracker total", t.total, " mm");
        c.finite("tracker lap start", t.lap_start, " mm");
    }
    for (const Cwall_contact::point& p : s.last_footprint)
    {
        c.number("footprint x", p.x, x_low, x_high, " mm");
        c.number("footprint z", p.z, z_low, z_high, " mm");
    }

    // The variation, and the plug-in's own bytes.
    if (s.has_variation)
        for (int i = 0; i < vary_parameter_count && c.ok(); ++i)
        {
            const vary_parameter p = static_cast<vary_parameter>(i);
            const vary_parameter_info& info = parameter_info(p);
            const std::string name = std::string("variation's ") + info.name;
            c.number(name.c_str(), parameter_value(s.variation, p), info.lowest, info.highest, "");
        }
    c.holds(s.autopilot.size() <= session_snapshot::max_autopilot_bytes,
            [&]
            {
                return "plug-in state of " + std::to_string(s.autopilot.size()) + " bytes is more than the " +
                       std::to_string(session_snapshot::max_autopilot_bytes) + " a snapshot holds";
            });
    return c.ok();
}
