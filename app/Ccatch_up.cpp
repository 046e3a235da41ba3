#include "app/Ccatch_up.h"

#include <cassert>

Ccatch_up::Ccatch_up(std::uint32_t previous_ms, std::uint32_t now_ms)
    : previous(previous_ms), span(now_ms - previous_ms), steps(0), dropped(0)
{
    if (span <= longest_whole_ms)
        return;
    if (span > max_catch_up_ms)
    {
        dropped = span - max_catch_up_ms;
        span = max_catch_up_ms;
    }
    steps = (span + longest_sub_step_ms - 1) / longest_sub_step_ms;
}

std::uint32_t Ccatch_up::time(std::uint32_t k) const
{
    assert(k >= 1 && k <= steps);
    // span * k < 2^32: span is at most max_catch_up_ms and k at most 16.
    return previous + span * k / steps;
}
