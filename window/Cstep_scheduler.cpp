#include "window/Cstep_scheduler.h"

#include <algorithm>
#include <cassert>

Cstep_scheduler::Cstep_scheduler(std::uint32_t step_ms)
    : step_us(std::uint64_t(step_ms) * 1000), cap(std::max<std::uint32_t>(1, max_catch_up_ms / step_ms))
{
    assert(step_ms >= 1);
}

std::uint32_t Cstep_scheduler::steps_for_frame(std::uint64_t now_us)
{
    if (!started)
    {
        started = true;
        origin_us = now_us;
    }
    // Simulated time owed: the real time since one step before the origin,
    // less what was given up, in whole steps. A clock that went backwards
    // owes nothing more.
    const std::uint64_t elapsed = step_us + (now_us > origin_us ? now_us - origin_us : 0);
    const std::uint64_t owed = elapsed > dropped_us ? (elapsed - dropped_us) / step_us : 0;
    if (owed <= made)
        return 0;
    std::uint64_t due = owed - made;
    if (due > cap)
    {
        // Whole steps only, so the phase of the steps within real time is kept.
        dropped_us += (due - cap) * step_us;
        due = cap;
    }
    made += due;
    return static_cast<std::uint32_t>(due);
}

std::uint64_t Cstep_scheduler::wait_for_next_step_us(std::uint64_t now_us) const
{
    if (!started)
        return 0;
    const std::uint64_t next = origin_us + dropped_us + made * step_us;
    return next > now_us ? next - now_us : 0;
}
