// Cstep_pool: every job runs once and is reported once, whoever runs it (the
// workers or the collecting caller), for synchronous steps, sends collected
// in parts, and a pool destroyed with jobs queued; never more jobs at once
// than threads. Runs under ThreadSanitizer too (label threads).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

#include "env/Cstep_pool.h"

namespace
{
constexpr std::size_t jobs_count = 24;

// Counts each job's runs and the most jobs seen running at once.
struct job_log
{
    std::vector<std::atomic<int>> runs = std::vector<std::atomic<int>>(jobs_count);
    std::atomic<int> running{0};
    std::atomic<int> most{0};

    void run(std::size_t job)
    {
        const int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now))
        {
        }
        volatile double spin = 0;
        for (int i = 0; i < 2000; ++i)  // about a microsecond: long enough to overlap
            spin = spin + 1;
        ++runs[job];
        --running;
    }
};

std::vector<std::size_t> all_jobs()
{
    std::vector<std::size_t> ids(jobs_count);
    std::iota(ids.begin(), ids.end(), 0);
    return ids;
}

std::vector<std::size_t> sorted(std::vector<std::size_t> v)
{
    std::sort(v.begin(), v.end());
    return v;
}
}  // namespace

class step_pool : public ::testing::TestWithParam<std::size_t>
{
};

TEST_P(step_pool, synchronous_steps_run_every_job_once_within_the_thread_count)
{
    job_log log;
    Cstep_pool pool(GetParam(), [&](std::size_t job) { log.run(job); });
    const std::vector<std::size_t> ids = all_jobs();
    for (int step = 1; step <= 50; ++step)
    {
        pool.submit(ids.data(), ids.size(), true);
        std::vector<std::size_t> done;
        pool.collect(ids.size(), done);
        ASSERT_EQ(sorted(done), ids);
        for (std::size_t job : ids)
            ASSERT_EQ(log.runs[job].load(), step);
    }
    EXPECT_EQ(pool.outstanding(), 0u);
    EXPECT_LE(log.most.load(), static_cast<int>(GetParam()));
}

TEST_P(step_pool, sends_collected_in_parts_report_each_job_once_and_go_on_meanwhile)
{
    job_log log;
    Cstep_pool pool(GetParam(), [&](std::size_t job) { log.run(job); });
    const std::vector<std::size_t> ids = all_jobs();
    pool.submit(ids.data(), ids.size(), false);
    std::vector<std::size_t> done;
    pool.collect(5, done);
    ASSERT_EQ(done.size(), 5u);
    // The rest run without the caller collecting them.
    while (std::any_of(log.runs.begin(), log.runs.end(), [](const std::atomic<int>& r) { return r == 0; }))
        std::this_thread::yield();
    // Jobs sent again while others are done and not yet collected.
    pool.submit(done.data(), done.size(), false);
    pool.collect(pool.outstanding(), done);
    std::vector<std::size_t> expected = ids;
    expected.insert(expected.end(), done.begin(), done.begin() + 5);
    EXPECT_EQ(sorted(done), sorted(expected));
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_EQ(log.runs[done[k]].load(), 2);
    EXPECT_LE(log.most.load(), static_cast<int>(GetParam()));
}

TEST_P(step_pool, destruction_finishes_the_queued_jobs)
{
    job_log log;
    {
        Cstep_pool pool(GetParam(), [&](std::size_t job) { log.run(job); });
        const std::vector<std::size_t> ids = all_jobs();
        pool.submit(ids.data(), ids.size(), false);
    }
    for (std::size_t job = 0; job < jobs_count; ++job)
        EXPECT_EQ(log.runs[job].load(), 1) << job;
}

INSTANTIATE_TEST_SUITE_P(threads, step_pool, ::testing::Values(1, 2, 4));
