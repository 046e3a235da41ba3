#ifndef REDEZE_APP_CCATCH_UP_H
#define REDEZE_APP_CCATCH_UP_H

#include <cstdint>

// How the no-argument window simulates one drawn frame. The variable step
// takes the frame's real duration whole, as one step of the simulation; the
// basic autopilot, asked once per step, drives soundly so up to 52 ms per
// step and leaves the track from about 54 ms (redeze-headless --frame-ms).
// A frame longer than longest_whole_ms is instead simulated in sub-steps of
// equal length, at most longest_sub_step_ms each, that end at the frame's
// time: equal rather than 16 ms and a remainder, because every step also
// smooths the commands by a fixed fraction and asks the autopilot, so a step
// of a few milliseconds would weigh as much as a whole one.
//
// At most max_catch_up_ms of simulated time is made per drawn frame; real
// time beyond it (a window dragged for seconds, a stopped process) is given
// up, and the caller's clock goes back to end(): the simulation then runs
// slower than real time and never jumps, and a frame costs at most 16 steps
// however long the previous one took.
//
// Pure arithmetic on the engine clock's readings, ms. Differences are taken
// modulo 2^32, as the motion model takes them, so the clock's wrap-around
// after 49 days is a frame like any other.
class Ccatch_up
{
public:
    static constexpr std::uint32_t longest_whole_ms = 40;
    static constexpr std::uint32_t longest_sub_step_ms = 16;
    static constexpr std::uint32_t max_catch_up_ms = 250;

    // The frame from previous_ms (the previous frame's simulated time) to
    // now_ms (the engine clock at this frame's start).
    Ccatch_up(std::uint32_t previous_ms, std::uint32_t now_ms);

    // Sub-steps to make; 0 when the variable step takes the frame whole.
    std::uint32_t count() const { return steps; }
    // The simulated time of sub-step k, 1 <= k <= count(), ms: the caught-up
    // span's k-th of count() equal parts after previous_ms, rounded down.
    std::uint32_t time(std::uint32_t k) const;
    // Where the frame leaves the simulation: time(count()) with sub-steps,
    // else now_ms.
    std::uint32_t end() const { return previous + span; }
    // Real time the frame gives up, ms (0 unless beyond max_catch_up_ms).
    std::uint32_t given_up_ms() const { return dropped; }

private:
    std::uint32_t previous;
    std::uint32_t span;
    std::uint32_t steps;
    std::uint32_t dropped;
};

#endif
