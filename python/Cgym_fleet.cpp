#include "python/Cgym_fleet.h"

Cgym_fleet::Cgym_fleet(const std::vector<session_options>& options, const gym_rules& rules)
{
    cars.reserve(options.size());
    for (const session_options& o : options)
        cars.emplace_back(new Cgym_car(o, rules));
}

bool Cgym_fleet::start()
{
    for (std::size_t i = 0; i < cars.size(); ++i)
        if (!cars[i]->start())
            return failed(i, "start");
    return true;
}

bool Cgym_fleet::reset(const std::vector<irr::u32>& seeds)
{
    for (std::size_t i = 0; i < cars.size(); ++i)
        if (!cars[i]->reset(seeds[i]))
            return failed(i, "reset");
    return true;
}

bool Cgym_fleet::step(const double* actions, float* observations, double* rewards, bool* terminated,
                      bool* truncated)
{
    for (std::size_t i = 0; i < cars.size(); ++i)
    {
        Cgym_car& car = *cars[i];
        if (car.ended())
        {
            if (!car.reset(car.session().options().seed))
                return failed(i, "reset");
        }
        else if (!car.step(Cgym_car::command(actions[2 * i]), Cgym_car::command(actions[2 * i + 1])))
            return failed(i, "step");
        car.observation(observations + 5 * i);
        rewards[i] = car.reward();
        terminated[i] = car.terminated();
        truncated[i] = car.truncated();
    }
    return true;
}

bool Cgym_fleet::failed(std::size_t i, const char* doing)
{
    failure = "car " + std::to_string(i) + " could not " + doing + ": " + cars[i]->error();
    return false;
}
