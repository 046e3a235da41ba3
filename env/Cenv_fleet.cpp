#include "env/Cenv_fleet.h"

#include <algorithm>
#include <utility>

Cenv_fleet::Cenv_fleet(const env_options& options, const std::vector<irr::u32>& seeds,
                       const std::vector<std::string>& telemetry, const std::vector<std::string>& trace,
                       std::size_t threads)
    : commands(2 * seeds.size()), step_errors(seeds.size()), sent(seeds.size(), 0)
{
    cars.reserve(seeds.size());
    for (std::size_t i = 0; i < seeds.size(); ++i)
        cars.emplace_back(new Cenv_car(options, seeds[i], telemetry[i], trace[i]));
    const std::size_t workers = std::max<std::size_t>(1, std::min(threads, cars.size()));
    pool = std::make_unique<Cstep_pool>(workers, [this](std::size_t i) { step_car(i); });
}

Cenv_fleet::~Cenv_fleet()
{
    // The pool finishes the cars queued and in flight before its workers
    // end; only then may the cars go.
    pool.reset();
}

bool Cenv_fleet::start()
{
    // Every car's files checked before any is opened (files/run_files.h):
    // no two cars write one file.
    std::vector<session_options> sessions;
    for (const std::unique_ptr<Cenv_car>& car : cars)
        sessions.push_back(car->session.options());
    if (!check_run_files(env_files(sessions, [](std::size_t i, const char* file)
                                   { return std::string(file) + "[" + std::to_string(i) + "]"; }),
                         failure))
        return false;
    for (std::size_t i = 0; i < cars.size(); ++i)
        if (!cars[i]->start())
            return failed(i, "start");
    return true;
}

bool Cenv_fleet::reset(const std::vector<irr::u32>& seeds)
{
    drop_pending();
    for (std::size_t i = 0; i < cars.size(); ++i)
        if (!cars[i]->reset(seeds[i]))
            return failed(i, "reset");
    return true;
}

void Cenv_fleet::set_variation(const std::optional<vary_request>& vary)
{
    drop_pending();
    for (std::unique_ptr<Cenv_car>& car : cars)
        car->set_variation(vary);
}

bool Cenv_fleet::send(const std::size_t* ids, const double* actions, std::size_t count, bool collecting_now)
{
    // Every id is checked before any car is sent: a refused send changes nothing.
    std::vector<char> named(cars.size(), 0);
    for (std::size_t k = 0; k < count; ++k)
    {
        const std::size_t i = ids[k];
        if (i >= cars.size())
        {
            failure = "env_ids: no car " + std::to_string(i) + " (cars 0 to " +
                      std::to_string(cars.size() - 1) + ")";
            return false;
        }
        if (named[i])
        {
            failure = "env_ids: car " + std::to_string(i) + " is named twice";
            return false;
        }
        if (sent[i])
        {
            failure = "car " + std::to_string(i) + " is in flight: recv() it before sending it again";
            return false;
        }
        named[i] = 1;
    }
    for (std::size_t k = 0; k < count; ++k)
    {
        const std::size_t i = ids[k];
        commands[2 * i] = Cenv_car::command(actions[2 * k]);
        commands[2 * i + 1] = Cenv_car::command(actions[2 * k + 1]);
        sent[i] = 1;
    }
    pending_count += count;
    reporting = collecting_now && reporter;
    pool->submit(ids, count, collecting_now);
    return true;
}

bool Cenv_fleet::receive(std::size_t count, std::vector<std::size_t>& ids)
{
    ids.clear();
    if (count > pending_count)
    {
        failure = pending_count == 0
                      ? "recv() without a car in flight: send() first"
                      : "recv() waits for " + std::to_string(count) + " cars, but only " +
                            std::to_string(pending_count) + " are in flight: send() more first";
        return false;
    }
    if (ready.size() < count)
        pool->collect(count - ready.size(), ready);
    std::vector<std::size_t> batch(ready.begin(), ready.begin() + static_cast<std::ptrdiff_t>(count));
    ready.erase(ready.begin(), ready.begin() + static_cast<std::ptrdiff_t>(count));

    std::vector<std::size_t> broken;
    for (std::size_t i : batch)
        if (!step_errors[i].empty())
            broken.push_back(i);
    if (!broken.empty())
    {
        // The failed cars are reported, so received; the others of the batch
        // go back, first, for the next receive.
        std::sort(broken.begin(), broken.end());
        failure = step_errors[broken.front()];
        if (broken.size() > 1)
            failure += " (and " + std::to_string(broken.size() - 1) + " more cars failed)";
        for (std::size_t i : broken)
        {
            sent[i] = 0;
            --pending_count;
        }
        std::vector<std::size_t> others;
        for (std::size_t i : batch)
            if (step_errors[i].empty())
                others.push_back(i);
        ready.insert(ready.begin(), others.begin(), others.end());
        return false;
    }
    for (std::size_t i : batch)
        sent[i] = 0;
    pending_count -= count;
    std::sort(batch.begin(), batch.end());
    ids = std::move(batch);
    return true;
}

bool Cenv_fleet::finish()
{
    drop_pending();
    std::string first;
    for (std::size_t i = 0; i < cars.size(); ++i)
        if (!cars[i]->finish() && first.empty())
        {
            failed(i, "write out its files");
            first = failure;
        }
    failure = first;
    return first.empty();
}

void Cenv_fleet::step_car(std::size_t i)
{
    Cenv_car& car = *cars[i];
    bool done;
    const char* doing;
    if (car.ended())
    {
        doing = "reset";
        done = car.reset(car.session.options().seed);
    }
    else
    {
        doing = "step";
        done = car.step(commands[2 * i], commands[2 * i + 1]);
    }
    if (done)
    {
        step_errors[i].clear();
        if (reporting)
            reporter(i);
    }
    else
        step_errors[i] = "car " + std::to_string(i) + " could not " + doing + ": " + car.error();
}

void Cenv_fleet::drop_pending()
{
    pool->collect(pool->outstanding(), ready);
    ready.clear();
    std::fill(sent.begin(), sent.end(), 0);
    pending_count = 0;
}

bool Cenv_fleet::failed(std::size_t i, const char* doing)
{
    failure = "car " + std::to_string(i) + " could not " + doing + ": " + cars[i]->error();
    return false;
}
