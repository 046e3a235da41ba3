#include "env/Cstep_pool.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace
{
// How long a collector whose last jobs are running on workers polls for
// them before it sleeps: a car's step takes a few microseconds, and waking a
// sleeping thread 25 to 35 (a virtual machine with two cores, 2026-12).
constexpr std::chrono::microseconds collector_poll{50};
// How long a worker out of jobs polls for more before it sleeps: long enough
// to span the caller's own work between two synchronous steps of a batch
// (reading the arrays, choosing the next actions), so that the next step
// finds the workers awake, as EnvPool's spinning semaphore does; short
// enough that a caller who thinks for milliseconds loses little.
constexpr std::chrono::microseconds worker_poll{200};
// How long a thread tries the pool's lock before it blocks on it.
constexpr std::chrono::microseconds lock_poll{20};

// Polls ready() for at most span; true when it became ready. Between two
// tries the thread yields its core: where the threads outnumber the cores
// the thread that has the work to do gets it.
template <typename Ready>
bool poll(std::chrono::microseconds span, Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + span;
    while (!ready())
    {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Takes the pool's lock, trying for a while before blocking: it is held for
// a few queue operations at a time, and a thread that blocks on it sleeps in
// the kernel and costs a wake-up (tens of microseconds) where a microsecond
// of trying would have done.
void take(std::unique_lock<std::mutex>& guard)
{
    if (!poll(lock_poll, [&] { return guard.try_lock(); }))
        guard.lock();
}
}  // namespace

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
        queued_count.store(jobs.size() + 1, std::memory_order_release);  // ends the workers' polls
    }
    queued.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

void Cstep_pool::submit(const std::size_t* new_jobs, std::size_t count, bool collecting_now)
{
    if (count == 0)
        return;
    std::unique_lock<std::mutex> guard(lock, std::defer_lock);
    take(guard);
    jobs.insert(jobs.end(), new_jobs, new_jobs + count);
    queued_count.store(jobs.size(), std::memory_order_release);
    submitted += count;
    // The collecting caller is one of the threads that run them.
    const std::size_t helpers = collecting_now ? threads() - 1 : threads();
    wake(std::min(count, helpers));
}

void Cstep_pool::wake(std::size_t count)
{
    const std::size_t room = threads() > running ? threads() - running : 0;
    count = std::min({count, jobs.size(), room});
    // Workers still polling take jobs by themselves; a notification would
    // wake a sleeping one for nothing, and costs its sender a system call
    // (about ten microseconds on a virtual machine, where it interrupts
    // another virtual processor).
    count = count > polling ? count - polling : 0;
    for (std::size_t i = 0; i < std::min(count, idle); ++i)
        queued.notify_one();
}

void Cstep_pool::collect(std::size_t count, std::vector<std::size_t>& done)
{
    std::unique_lock<std::mutex> guard(lock, std::defer_lock);
    take(guard);
    while (done_jobs.size() < count)
    {
        if (!jobs.empty() && running < threads())
        {
            collecting = true;
            run_some(guard, false, caller_jobs);
            collecting = false;
            continue;
        }
        // The missing jobs run on workers (or wait for a free thread):
        // poll briefly for them, then sleep until the last one is done.
        guard.unlock();
        poll(collector_poll, [&] { return done_count.load(std::memory_order_acquire) >= count; });
        take(guard);
        if (done_jobs.size() >= count || (!jobs.empty() && running < threads()))
            continue;
        wanted = count;
        finished.wait(guard, [&] { return done_jobs.size() >= count; });
        wanted = 0;
    }
    done.insert(done.end(), done_jobs.begin(), done_jobs.begin() + static_cast<std::ptrdiff_t>(count));
    done_jobs.erase(done_jobs.begin(), done_jobs.begin() + static_cast<std::ptrdiff_t>(count));
    done_count.store(done_jobs.size(), std::memory_order_release);
    collected += count;
    // Jobs left queued (a batch smaller than what was sent) go on without the caller.
    wake(jobs.size());
}

void Cstep_pool::run_some(std::unique_lock<std::mutex>& guard, bool from_back,
                          std::vector<std::size_t>& taken)
{
    // A share of the queue, not one job: each visit to the lock moves its
    // cache lines between the cores, which cost a tenth of a car's step when
    // made for every car; a shrinking share still ends the queue evenly.
    const std::size_t share = std::max<std::size_t>(1, jobs.size() / (2 * threads()));
    taken.clear();
    for (std::size_t k = 0; k < share; ++k)
    {
        if (from_back)
        {
            taken.push_back(jobs.back());
            jobs.pop_back();
        }
        else
        {
            taken.push_back(jobs.front());
            jobs.pop_front();
        }
    }
    queued_count.store(jobs.size(), std::memory_order_release);
    ++running;
    guard.unlock();
    for (std::size_t job : taken)
        work(job);
    take(guard);
    --running;
    done_jobs.insert(done_jobs.end(), taken.begin(), taken.end());
    done_count.store(done_jobs.size(), std::memory_order_release);
}

void Cstep_pool::run()
{
    const auto can_start = [&]
    {
        return stopping || (!jobs.empty() && running < threads());
    };
    std::vector<std::size_t> taken;
    std::unique_lock<std::mutex> guard(lock, std::defer_lock);
    take(guard);
    for (;;)
    {
        if (!can_start())
        {
            ++polling;
            guard.unlock();
            poll(worker_poll, [&] { return queued_count.load(std::memory_order_acquire) != 0; });
            take(guard);
            --polling;
        }
        // Queued jobs are finished before stopping: no car is left half sent.
        ++idle;
        queued.wait(guard, can_start);
        --idle;
        if (jobs.empty())
            return;
        run_some(guard, collecting, taken);
        // Only the completion the collector waits for wakes it, not each one.
        // (A collector asleep with jobs queued has every thread's place taken
        // by workers, which run those jobs next.)
        if (wanted != 0 && done_jobs.size() >= wanted)
            finished.notify_one();
    }
}
