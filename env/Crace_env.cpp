#include "env/Crace_env.h"

#include <utility>

namespace
{
race_options driven_by_callers(race_options options, std::size_t agents)
{
    for (std::size_t i = 0; i < agents && i < options.cars.size(); ++i)
        options.cars[i].driver = session_driver::caller;
    return options;
}
}  // namespace

Crace_env::Crace_env(const env_options& options, race_options race, std::size_t agents, double time_limit_s)
    : cars(driven_by_callers(std::move(race), agents)), agent_count(agents), options(options), rewards(agents)
{
    limits.laps = cars.options().laps;
    limits.time_limit_ms = time_limit_s * 1000.0;
    limits.lap_timeout_s = options.lap_timeout_s;
    limits.stop_on_contact = options.end_on_contact;
    limits.episode_frames = options.max_episode_steps;
}

bool Crace_env::start()
{
    // Every car's files checked before any is opened (files/run_files.h).
    if (!check_run_files(env_files(cars.options().cars, [](std::size_t i, const char* file)
                                   { return "car " + std::to_string(i + 1) + "'s " + file; }),
                         failure))
        return false;
    if (!cars.start())
    {
        failure = cars.error();
        return false;
    }
    judge();
    return true;
}

bool Crace_env::reset(const std::vector<irr::u32>& seeds)
{
    std::fill(rewards.begin(), rewards.end(), 0.0);
    end.reset();
    if (!cars.reset(seeds))
    {
        failure = cars.error();
        return false;
    }
    failure.clear();
    judge();
    return true;
}

bool Crace_env::step(const std::vector<Crace::commands>& agent_commands)
{
    if (end)
    {
        failure = std::string("the race has ended (") + end_name() + "); call reset() first";
        return false;
    }
    std::vector<double> before(agent_count);
    std::vector<bool> racing(agent_count);
    for (std::size_t i = 0; i < agent_count; ++i)
    {
        before[i] = cars.state(i).distance_mm;
        racing[i] = !cars.standings().finished(i);
    }
    // Episodes only grow at the back; this frame's begin after these.
    const std::size_t earlier_episodes = cars.contacts().size();
    const bool stepped = cars.step(agent_commands);
    for (std::size_t i = 0; i < agent_count; ++i)
    {
        const frame_record& s = cars.state(i);
        double reward = (s.distance_mm - before[i]) / 1000.0 - (s.contact ? options.contact_penalty : 0.0);
        const std::vector<Crace_judge::episode>& episodes = cars.contacts();
        for (std::size_t k = earlier_episodes; k < episodes.size(); ++k)
            if (episodes[k].time_ms == s.time_ms && episodes[k].first.behind == i)
                reward -= options.contact_penalty;
        rewards[i] = racing[i] ? reward : 0.0;
    }
    if (!stepped)
    {
        failure = cars.error();
        end = race_end{run_end::error, cars.failed_car()};
        return false;
    }
    judge();
    return true;
}

void Crace_env::judge()
{
    end = cars.ends(limits);
}

bool Crace_env::terminated() const
{
    return end && (end->end == run_end::completed || end->end == run_end::contact ||
                   end->end == run_end::car_contact);
}

bool Crace_env::truncated() const
{
    return end && (end->end == run_end::time || end->end == run_end::lap_timeout);
}

const char* Crace_env::end_name() const
{
    return end ? run_end_name(end->end) : "";
}

bool Crace_env::finish()
{
    if (!cars.finish())
    {
        failure = cars.error();
        return false;
    }
    return true;
}

void Crace_env::observation(std::size_t car, float* out) const
{
    const frame_record& s = cars.state(car);
    out[0] = s.left;
    out[1] = s.right;
    out[2] = s.front;
    out[3] = s.top;
    out[4] = s.speed;
}
