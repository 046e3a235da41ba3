#include "python/_redeze/bind_race_env.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <vector>

#include "env/Crace_env.h"
#include "python/_redeze/bind_actions.h"
#include "python/_redeze/bind_common.h"
#include "python/_redeze/bind_infos.h"
#include "python/_redeze/bind_vary.h"
#include "sim/heading.h"

namespace py = pybind11;
using irr::u32;

namespace
{
// A car of the race as redeze.RaceEnv describes it: (driver, plugin,
// parameters, seed, telemetry, trace), driver "caller", "basic" or "plugin".
using race_car_entry = std::tuple<std::string, std::string, std::string, u32, std::string, std::string>;

race_options race_of(const env_options& env, const std::vector<race_car_entry>& cars,
                     const std::string& contact, u32 laps)
{
    race_options options;
    if (!read_car_contact_mode(contact, options.contact))
        throw py::value_error("car_contact must be 'solid', 'ghost' or 'stop', not '" + contact + "'");
    options.laps = laps;
    for (const race_car_entry& c : cars)
    {
        session_options car = car_session_options(env, std::get<3>(c), std::get<4>(c), std::get<5>(c));
        const std::string& driver = std::get<0>(c);
        car.driver = driver == "plugin"  ? session_driver::plugin
                     : driver == "basic" ? session_driver::basic
                                         : session_driver::caller;
        car.plugin = std::get<1>(c);
        car.plugin_parameters = std::get<2>(c);
        options.cars.push_back(car);
    }
    return options;
}

py::array_t<float> observations_of(const Crace_env& env)
{
    py::array_t<float> obs({static_cast<py::ssize_t>(env.agents()), static_cast<py::ssize_t>(5)});
    for (std::size_t i = 0; i < env.agents(); ++i)
        env.observation(i, obs.mutable_data(static_cast<py::ssize_t>(i), 0));
    return obs;
}

// What RaceEnv's info says of car i (any car: standings() gives every car's).
py::dict car_info(const Crace_env& env, std::size_t i)
{
    const Crace& race = env.race();
    const frame_record& s = race.state(i);
    const Crace::car_result result = race.result(i);
    const Crace_standings& standings = race.standings();
    py::dict d;
    d["car"] = i + 1;
    d["time_ms"] = s.time_ms;
    d["x_mm"] = s.x;
    d["z_mm"] = s.z;
    d["heading_deg"] = s.heading_degrees;
    d["direction_deg"] = direction_degrees(s.heading_degrees);
    d["speed_mm_s"] = s.speed;
    d["progress_mm"] = race.progress_mm(i);
    d["lateral_mm"] = s.lateral_mm;
    d["lap_elapsed_ms"] = s.lap_elapsed_ms;
    d["laps"] = result.laps.size();
    irr::u32 valid = 0;
    for (const Crace_judge::lap& l : result.laps)
        valid += l.valid;
    d["valid_laps"] = valid;
    d["last_lap_s"] = result.laps.empty() ? 0.0 : lap_seconds(result.laps.back().time_s);
    d["last_lap_valid"] = !result.laps.empty() && result.laps.back().valid;
    d["contact"] = s.contact;
    d["contacts"] = result.wall_contacts;
    d["car_contact"] = race.in_car_contact(i);
    d["car_contacts"] = result.car_contacts;
    d["car_contacts_behind"] = result.car_contacts_behind;
    d["position"] = standings.position(i);
    d["gap_s"] = standings.gap_s(i);
    d["overtakes"] = standings.overtakes(i);
    d["finished"] = standings.finished(i);
    // Parked: its driver gave commands that are not numbers; it stands
    // out of the race (race/Crace.h).
    d["parked"] = !race.parked_reason(i).empty();
    d["end_reason"] = race.parked_reason(i).empty() ? py::object(py::none()) : py::str(race.parked_reason(i));
    return d;
}

py::list agent_infos(const Crace_env& env)
{
    py::list infos;
    for (std::size_t i = 0; i < env.agents(); ++i)
        infos.append(car_info(env, i));
    return infos;
}
}  // namespace

void bind_race_env(py::module_& m)
{
    py::class_<Crace_env>(m, "RaceEnv", "The race of redeze.RaceEnv (env/Crace_env.h).")
        .def(py::init(
                 [](const py::handle& options, const std::vector<race_car_entry>& cars, std::size_t agents,
                    const std::string& contact, u32 laps, double time_limit_s)
                 {
                     const env_options env = env_options_of(options);
                     auto race = std::make_unique<Crace_env>(env, race_of(env, cars, contact, laps), agents,
                                                             time_limit_s);
                     call_released(*race, [&] { return race->start(); });
                     return race;
                 }),
             py::arg("options"), py::arg("cars"), py::arg("agents"), py::arg("car_contact"), py::arg("laps"),
             py::arg("time_limit_s"))
        .def(
            "reset",
            [](Crace_env& env, const std::vector<u32>& seeds)
            {
                call_released(env, [&] { return env.reset(seeds); });
                return py::make_tuple(observations_of(env), agent_infos(env));
            },
            py::arg("seeds"))
        .def(
            "step",
            [](Crace_env& env, const py::list& actions)
            {
                if (actions.size() != env.agents())
                    throw py::value_error("one action per agent");
                std::vector<Crace::commands> commands;
                for (std::size_t i = 0; i < env.agents(); ++i)
                {
                    try
                    {
                        const car_commands c = env_action(actions[i]);
                        commands.push_back({c.steering, c.throttle});
                    }
                    catch (const py::error_already_set&)
                    {
                        throw;
                    }
                    catch (const std::exception& e)
                    {
                        throw py::value_error("car_" + std::to_string(i + 1) + ": " + e.what());
                    }
                }
                call_released(env, [&] { return env.step(commands); });
                py::array_t<double> rewards(static_cast<py::ssize_t>(env.agents()));
                for (std::size_t i = 0; i < env.agents(); ++i)
                    rewards.mutable_data()[i] = env.reward(i);
                return py::make_tuple(observations_of(env), rewards, env.terminated(), env.truncated(),
                                      agent_infos(env));
            },
            py::arg("actions"))
        .def("set_variation", &Crace_env::set_variation, py::arg("vary"))
        .def("variations",
             [](const Crace_env& env)
             {
                 py::list out;
                 for (std::size_t i = 0; i < env.race().cars(); ++i)
                     out.append(variation_of(env.race().car(i)));
                 return out;
             })
        .def("standings",
             [](const Crace_env& env)
             {
                 py::list cars;
                 for (std::size_t i = 0; i < env.race().cars(); ++i)
                     cars.append(car_info(env, i));
                 return cars;
             })
        .def("finish", [](Crace_env& env) { call_released(env, [&] { return env.finish(); }); })
        .def_property_readonly("end", [](const Crace_env& env) { return std::string(env.end_name()); })
        .def_property_readonly("end_car",
                               [](const Crace_env& env) -> py::object
                               {
                                   if (env.end_car() == race_end::whole)
                                       return py::none();
                                   return py::int_(env.end_car() + 1);
                               })
        .def_property_readonly("grid",
                               [](const Crace_env& env)
                               {
                                   py::list poses;
                                   for (const track_layout::car_pose& p : env.race().grid())
                                       poses.append(py::make_tuple(p.x, p.z, p.heading_degrees));
                                   return poses;
                               })
        .def_property_readonly("error", [](const Crace_env& env) { return env.error(); });
}
