#ifndef REDEZE_PYTHON_CSTEP_POOL_H
#define REDEZE_PYTHON_CSTEP_POOL_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of worker threads that run jobs named by an index (for
// redeze.VectorEnv: a car's number), first queued first started, and report
// each job's index when it is done, in the order the jobs finished.
//
// One caller thread submits and collects; the work function runs on the
// workers and must not throw. Two jobs with the same index must not be
// queued or running at the same time (the caller's rule: a car is sent
// again only after it came back).
class Cstep_pool
{
public:
    // threads >= 1 workers, started here.
    Cstep_pool(std::size_t threads, std::function<void(std::size_t)> work);
    // Lets the workers finish every queued job, then joins them.
    ~Cstep_pool();
    Cstep_pool(const Cstep_pool&) = delete;
    Cstep_pool& operator=(const Cstep_pool&) = delete;

    // Queues count jobs; the workers start on them at once.
    void submit(const std::size_t* jobs, std::size_t count);
    // Blocks until count more jobs are done (count <= jobs submitted and not
    // yet collected), then appends their indices to done, first finished first.
    void collect(std::size_t count, std::vector<std::size_t>& done);
    // Jobs submitted and not yet collected (queued, running or done).
    std::size_t outstanding() const { return submitted - collected; }
    std::size_t threads() const { return workers.size(); }

private:
    void run();

    std::function<void(std::size_t)> work;
    std::vector<std::thread> workers;
    std::mutex lock;
    // Signalled when a job is queued or the workers are to stop.
    std::condition_variable queued;
    // Signalled when as many jobs are done as the collector waits for.
    std::condition_variable finished;
    std::deque<std::size_t> jobs;
    std::deque<std::size_t> done_jobs;
    // How many done jobs the collector waits for; 0 when it does not wait.
    std::size_t wanted = 0;
    bool stopping = false;
    // The caller's counts, touched only by the caller's thread.
    std::size_t submitted = 0;
    std::size_t collected = 0;
};

#endif
