#include "runner/headless_summary.h"

#include <algorithm>
#include <cstdio>

namespace
{
std::string seconds_text(double seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}
}  // namespace

lap_statistics statistics_of_laps(const std::vector<irr::f32>& lap_times)
{
    lap_statistics statistics;
    statistics.laps = lap_times.size();
    if (lap_times.empty())
        return statistics;
    const auto [shortest, longest] = std::minmax_element(lap_times.begin(), lap_times.end());
    statistics.best = *shortest;
    statistics.worst = *longest;
    double sum = 0;
    for (irr::f32 t : lap_times)
        sum += t;
    statistics.mean = sum / static_cast<double>(lap_times.size());
    return statistics;
}

double speed_up(double simulated_seconds, double wall_seconds)
{
    return wall_seconds > 0 ? simulated_seconds / wall_seconds : 0;
}

std::string format_headless_summary(const headless_summary& summary)
{
    const lap_statistics laps = statistics_of_laps(summary.lap_times);
    std::string text;
    text += "frames: " + std::to_string(summary.frames) + " of " + std::to_string(summary.frame_ms) + " ms\n";
    text += "seed: " + std::to_string(summary.seed) + "\n";
    text += "laps: " + std::to_string(laps.laps) + "\n";
    text += "best lap: " + (laps.laps ? seconds_text(laps.best) : "-") + "\n";
    text += "mean lap: " + (laps.laps ? seconds_text(laps.mean) : "-") + "\n";
    text += "worst lap: " + (laps.laps ? seconds_text(laps.worst) : "-") + "\n";
    text += "simulated time: " + seconds_text(summary.simulated_seconds) + "\n";
    text += "wall time: " + seconds_text(summary.wall_seconds) + "\n";
    char line[64];
    std::snprintf(line, sizeof line, "speed-up: %.1fx real time\n",
                  speed_up(summary.simulated_seconds, summary.wall_seconds));
    text += line;
    return text;
}
