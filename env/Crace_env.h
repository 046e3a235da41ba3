#ifndef REDEZE_ENV_CRACE_ENV_H
#define REDEZE_ENV_CRACE_ENV_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <irrTypes.h>

#include "env/env_options.h"
#include "judge/race_rule.h"
#include "race/Crace.h"

// The race of redeze.RaceEnv: a Crace whose first `agents` cars are driven
// by their caller (the Python agents) and the others by their autopilots,
// with each agent's reward after every step and the race's end as the
// runner's rule (race_rule) decides it: the race as a whole terminates
// (completed, a contact that stops it) or is truncated (the time allowed, a
// lap timeout), for every agent at once. A finished car drives on until the
// race ends, as in the runner; its reward is then 0.
class Crace_env
{
public:
    // race.cars[i] for i < agents is set to session_driver::caller. The race
    // ends as race_rule says with race.laps, the time allowed (time_limit_s,
    // simulated s), the lap timeout, options.max_episode_steps (truncated,
    // as the time allowed) and, when options.end_on_contact, a wall contact;
    // options.contact_penalty scores the agents' steps.
    Crace_env(const env_options& options, race_options race, std::size_t agents, double time_limit_s);

    // Starts the race; false with error().
    bool start();
    // A new race: every car back on the grid, car i seeded seeds[i]. False
    // with error().
    bool reset(const std::vector<irr::u32>& seeds);
    // One race frame with each agent's commands (already finite, in [-1,
    // 1]). False with error(), and nothing done, once the race has ended;
    // false with error() (naming the car) when a car's frame failed.
    bool step(const std::vector<Crace::commands>& agent_commands);
    bool finish();

    std::size_t agents() const { return agent_count; }
    double reward(std::size_t agent) const { return rewards[agent]; }
    bool terminated() const;
    bool truncated() const;
    // How the race ended (run_end_name), and the car it was about (index),
    // race_end::whole for the race as a whole; while it goes on, "".
    const char* end_name() const;
    std::size_t end_car() const { return end ? end->car : race_end::whole; }
    // Car i's left, right, front, top (mm, 0 = no echo) and speed (mm/s).
    void observation(std::size_t car, float* out) const;

    const Crace& race() const { return cars; }
    // Every car's variation from the next reset on, each drawn from its own
    // seed (Csession::set_variation).
    void set_variation(const std::optional<vary_request>& vary)
    {
        for (std::size_t i = 0; i < cars.cars(); ++i)
            cars.car(i).set_variation(vary);
    }
    Crace& race() { return cars; }
    const std::string& error() const { return failure; }

private:
    void judge();

    Crace cars;
    std::size_t agent_count;
    env_options options;
    // The race's limits (judge/race_rule.h), from the options above.
    run_limits limits;
    std::vector<double> rewards;
    std::optional<race_end> end;
    std::string failure;
};

#endif
