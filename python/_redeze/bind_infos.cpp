#include "python/_redeze/bind_infos.h"

#include <cmath>
#include <string>

#include "env/Cenv_car.h"
#include "session/Csession.h"
#include "sim/heading.h"

namespace py = pybind11;

double lap_seconds(irr::f32 seconds)
{
    return std::round(static_cast<double>(seconds) * 1000.0) / 1000.0;
}

py::array_t<float> observation_of(const Cenv_car& car)
{
    py::array_t<float> obs(5);
    car.observation(obs.mutable_data());
    return obs;
}

py::dict state_of(const Csession& session)
{
    const frame_record& s = session.state();
    py::dict d;
    d["frames"] = s.frames;
    d["time_ms"] = s.time_ms;
    d["x_mm"] = s.x;
    d["z_mm"] = s.z;
    d["heading_deg"] = s.heading_degrees;
    d["direction_deg"] = direction_degrees(s.heading_degrees);
    d["speed_mm_s"] = s.speed;
    d["acceleration_mm_s2"] = s.acceleration;
    d["yaw_rate_rad_s"] = s.yaw_rate;
    d["left_mm"] = s.left;
    d["right_mm"] = s.right;
    d["front_mm"] = s.front;
    d["top_mm"] = s.top;
    d["steering_command"] = s.steering_command;
    d["throttle_command"] = s.throttle_command;
    d["laps"] = s.laps;
    d["last_lap_s"] = lap_seconds(s.last_lap_s);
    d["best_lap_s"] = lap_seconds(s.best_lap_s);
    d["timing"] = s.timing;
    d["in_gate"] = s.in_gate;
    d["lap_elapsed_ms"] = s.lap_elapsed_ms;
    d["contact"] = s.contact;
    d["contacts"] = s.contacts;
    d["last_lap_valid"] = s.last_lap_valid;
    d["progress_mm"] = s.progress_mm;
    d["lateral_mm"] = s.lateral_mm;
    d["distance_mm"] = s.distance_mm;
    d["lap_progress_mm"] = s.lap_progress_mm;
    return d;
}

py::list laps_of(const Csession& session)
{
    py::list laps;
    for (const session_lap& lap : session.laps())
    {
        py::dict d;
        d["time_s"] = lap_seconds(lap.time_s);
        d["valid"] = lap.valid;
        d["contacts"] = lap.contacts;
        d["progress_mm"] = lap.progress_mm;
        laps.append(d);
    }
    return laps;
}
