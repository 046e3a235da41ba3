#include "python/bind_infos.h"

#include <cmath>
#include <string>

#include "python/Cgym_car.h"
#include "session/Csession.h"

namespace py = pybind11;

namespace
{
// A lap time as a Python float: lap times are whole milliseconds kept as
// f32 seconds, which widened would read 4.496000289916992; this gives the
// double nearest the milliseconds, 4.496, as the runner's results file.
double lap_seconds(irr::f32 seconds)
{
    return std::round(static_cast<double>(seconds) * 1000.0) / 1000.0;
}

// Dictionary keys made once: building the info of every step is the
// environment's main cost on the Python side.
struct info_key
{
    explicit info_key(const char* text) : name(text) {}
    py::str name;
};

struct info_keys
{
    info_key time_ms{"time_ms"}, x_mm{"x_mm"}, z_mm{"z_mm"}, heading_deg{"heading_deg"},
        speed_mm_s{"speed_mm_s"}, progress_mm{"progress_mm"}, lateral_mm{"lateral_mm"},
        distance_mm{"distance_mm"}, lap_progress_mm{"lap_progress_mm"}, lap_elapsed_ms{"lap_elapsed_ms"},
        laps{"laps"}, last_lap_s{"last_lap_s"}, last_lap_valid{"last_lap_valid"}, best_lap_s{"best_lap_s"},
        contact{"contact"}, contacts{"contacts"};
};

const info_keys& keys()
{
    // Never destroyed: Python objects must not outlive the interpreter's end.
    static const info_keys* const k = new info_keys();
    return *k;
}
}  // namespace

py::array_t<float> observation_of(const Cgym_car& car)
{
    py::array_t<float> obs(5);
    car.observation(obs.mutable_data());
    return obs;
}

py::dict info_of(const Cgym_car& car)
{
    const session_state& s = car.session().state();
    const info_keys& k = keys();
    py::dict d;
    d[k.time_ms.name] = s.time_ms;
    d[k.x_mm.name] = s.x;
    d[k.z_mm.name] = s.z;
    d[k.heading_deg.name] = s.heading_degrees;
    d[k.speed_mm_s.name] = s.speed;
    d[k.progress_mm.name] = s.progress_mm;
    d[k.lateral_mm.name] = s.lateral_mm;
    d[k.distance_mm.name] = s.distance_mm;
    d[k.lap_progress_mm.name] = s.lap_progress_mm;
    d[k.lap_elapsed_ms.name] = s.lap_elapsed_ms;
    d[k.laps.name] = s.laps;
    d[k.last_lap_s.name] = lap_seconds(s.last_lap_s);
    d[k.last_lap_valid.name] = s.last_lap_valid;
    d[k.best_lap_s.name] = lap_seconds(s.best_lap_s);
    d[k.contact.name] = s.contact;
    d[k.contacts.name] = s.contacts;
    return d;
}

py::dict state_of(const Csession& session)
{
    const session_state& s = session.state();
    py::dict d;
    d["frames"] = s.frames;
    d["time_ms"] = s.time_ms;
    d["x_mm"] = s.x;
    d["z_mm"] = s.z;
    d["heading_deg"] = s.heading_degrees;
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
