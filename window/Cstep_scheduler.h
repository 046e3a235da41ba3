#ifndef REDEZE_WINDOW_CSTEP_SCHEDULER_H
#define REDEZE_WINDOW_CSTEP_SCHEDULER_H

#include <cstdint>

// How many fixed steps of simulated time to make before each drawn frame, so
// that simulated time follows real time whatever the drawing speed: a frame
// that took long to draw is followed by several steps. At most
// max_catch_up_ms of simulated time (at least one step) is made per frame;
// real time beyond that is given up for good, so a slow machine sees the
// simulation slow down instead of jumping ahead, and a later fast frame does
// not make up for it. Pure arithmetic on times the caller reads from a
// monotonic clock, in microseconds; integers only, so no drift builds up
// over any number of frames.
class Cstep_scheduler
{
public:
    // Simulated time one frame may catch up at most, ms.
    static const std::uint32_t max_catch_up_ms = 250;

    // step_ms: simulated time per step, ms (at least 1).
    explicit Cstep_scheduler(std::uint32_t step_ms);

    // The steps to make now, before drawing the frame that starts at real
    // time now_us (µs, any origin). The first call returns 1: real time
    // starts one step back, so the first frame shows the first step (a
    // frame is never drawn before the simulation's first step; see main).
    std::uint32_t steps_for_frame(std::uint64_t now_us);

    // Real time from now_us until the next step is due, µs; 0 when one is due.
    std::uint64_t wait_for_next_step_us(std::uint64_t now_us) const;

    // The cap on the steps of one frame.
    std::uint32_t max_steps() const { return cap; }
    // Steps made so far (the sum of all returned counts).
    std::uint64_t steps() const { return made; }
    // Real time given up so far because frames came too late, µs.
    std::uint64_t given_up_us() const { return dropped_us; }

private:
    std::uint64_t step_us;
    std::uint32_t cap;
    bool started = false;
    std::uint64_t origin_us = 0;
    std::uint64_t made = 0;
    std::uint64_t dropped_us = 0;
};

#endif
