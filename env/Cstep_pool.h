#ifndef REDEZE_ENV_CSTEP_POOL_H
#define REDEZE_ENV_CSTEP_POOL_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of worker threads that run jobs named by an index (for
// redeze.VectorEnv: a car's number) and report each job's index when it is
// done, in the order the jobs finished. Jobs start first queued first, but
// for one thing: while the caller collects, it takes them from the front of
// the queue and the workers from the back, so that each thread keeps
// stepping mostly the same cars, whose memory stays in its core's cache.
// Each thread takes a share of the queue at a time (a shrinking one, so
// that the threads still finish together).
//
// At most threads() jobs run at once, and the caller's thread counts among
// them: while it collects it runs queued jobs itself whenever fewer than
// threads() are running. A caller that submits and collects at once (a
// synchronous step) wakes one worker fewer, so with one thread the caller
// runs every job itself and no thread is woken at all: handing a job to a
// sleeping thread and waking the caller again cost tens of microseconds
// each on a virtual machine, several car steps. With more threads the
// caller starts at once while the workers wake, and the work balances by
// itself: whoever is free takes the next jobs. Idle threads poll briefly
// before they sleep (see Cstep_pool.cpp for how long, and why).
//
// One caller thread submits and collects; the work function must not throw.
// Two jobs with the same index must not be queued or running at the same
// time (the caller's rule: a car is sent again only after it came back).
class Cstep_pool
{
public:
    // threads >= 1 workers, started here (asleep until jobs come).
    Cstep_pool(std::size_t threads, std::function<void(std::size_t)> work);
    // Lets the workers finish every queued job, then joins them.
    ~Cstep_pool();
    Cstep_pool(const Cstep_pool&) = delete;
    Cstep_pool& operator=(const Cstep_pool&) = delete;

    // Queues count jobs. collecting_now: the caller collects them right away
    // and so runs them too (one worker fewer is woken); else the workers
    // start on them at once and the caller may go about its own work.
    void submit(const std::size_t* jobs, std::size_t count, bool collecting_now);
    // Blocks until count more jobs are done (count <= jobs submitted and not
    // yet collected), running queued jobs meanwhile as above, then appends
    // their indices to done, first finished first.
    void collect(std::size_t count, std::vector<std::size_t>& done);
    // Jobs submitted and not yet collected (queued, running or done).
    std::size_t outstanding() const { return submitted - collected; }
    std::size_t threads() const { return workers.size(); }

private:
    void run();
    // Runs a share of the queued jobs, from its front (the caller) or its
    // back (the workers, while the caller collects: each thread keeps
    // stepping mostly the same cars, whose memory stays in its core's
    // cache), with the lock held on entry and on return.
    void run_some(std::unique_lock<std::mutex>& guard, bool from_back, std::vector<std::size_t>& taken);
    // Wakes workers for the queued jobs that no one runs, up to the limit.
    void wake(std::size_t count);

    std::function<void(std::size_t)> work;
    std::vector<std::thread> workers;
    std::mutex lock;
    // Signalled when a job is queued or the workers are to stop.
    std::condition_variable queued;
    // Signalled when as many jobs are done as the collector waits for.
    std::condition_variable finished;
    std::deque<std::size_t> jobs;
    std::deque<std::size_t> done_jobs;
    // The caller is running jobs of those it collects, and the list of them.
    bool collecting = false;
    std::vector<std::size_t> caller_jobs;
    // Jobs running now, the caller's among them.
    std::size_t running = 0;
    // Workers asleep waiting for a job, and workers polling for one.
    std::size_t idle = 0;
    std::size_t polling = 0;
    // How many done jobs the collector waits for; 0 when it does not wait.
    std::size_t wanted = 0;
    // done_jobs.size() and jobs.size(), for the short polls without the lock.
    std::atomic<std::size_t> done_count{0};
    std::atomic<std::size_t> queued_count{0};
    bool stopping = false;
    // The caller's counts, touched only by the caller's thread.
    std::size_t submitted = 0;
    std::size_t collected = 0;
};

#endif
