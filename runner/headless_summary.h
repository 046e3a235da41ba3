#ifndef REDEZE_RUNNER_HEADLESS_SUMMARY_H
#define REDEZE_RUNNER_HEADLESS_SUMMARY_H

#include <string>
#include <vector>

#include <irrTypes.h>

// The closing report of a headless run.
struct headless_summary
{
    irr::u32 frames = 0;
    irr::u32 frame_ms = 0;
    irr::u32 seed = 1;
    std::vector<irr::f32> lap_times;  // s, as the application timed them
    double simulated_seconds = 0;     // device time of the last frame
    double wall_seconds = 0;          // real time spent in the frame loop
};

struct lap_statistics
{
    std::size_t laps = 0;
    double best = 0;  // s; all three 0 without laps
    double mean = 0;
    double worst = 0;
};

lap_statistics statistics_of_laps(const std::vector<irr::f32>& lap_times);

// Simulated time per unit of real time; 0 when no real time was measured.
double speed_up(double simulated_seconds, double wall_seconds);

// Lines of the form "name: value", the last one
// "speed-up: 250.3x real time"; laps and times in seconds with millisecond
// digits, "-" for the lap figures of a run without laps.
std::string format_headless_summary(const headless_summary& summary);

#endif
