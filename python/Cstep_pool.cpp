#include "python/Cstep_pool.h"

#include <utility>

Cstep_pool::Cstep_pool(std::size_t threads, std::function<void(std::size_t)> job_work)
    : work(std::move(job_work))
{
    workers.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        workers.emplace_back([this] { run(); });
}

Cstep_pool::~Cstep_pool()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    queued.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

void Cstep_pool::submit(const std::size_t* new_jobs, std::size_t count)
{
    if (count == 0)
        return;
    {
        std::lock_guard<std::mutex> guard(lock);
        jobs.insert(jobs.end(), new_jobs, new_jobs + count);
    }
    submitted += count;
    if (count == 1)
        queued.notify_one();
    else
        queued.notify_all();
}

void Cstep_pool::collect(std::size_t count, std::vector<std::size_t>& done)
{
    std::unique_lock<std::mutex> guard(lock);
    wanted = count;
    finished.wait(guard, [&] { return done_jobs.size() >= count; });
    wanted = 0;
    done.insert(done.end(), done_jobs.begin(), done_jobs.begin() + static_cast<std::ptrdiff_t>(count));
    done_jobs.erase(done_jobs.begin(), done_jobs.begin() + static_cast<std::ptrdiff_t>(count));
    collected += count;
}

void Cstep_pool::run()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;)
    {
        // Queued jobs are finished before stopping: no car is left half sent.
        queued.wait(guard, [&] { return stopping || !jobs.empty(); });
        if (jobs.empty())
            return;
        const std::size_t job = jobs.front();
        jobs.pop_front();
        guard.unlock();
        work(job);
        guard.lock();
        done_jobs.push_back(job);
        // Only the completion the collector waits for wakes it, not each one.
        if (wanted != 0 && done_jobs.size() == wanted)
            finished.notify_one();
    }
}
