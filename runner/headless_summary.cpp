#include "runner/headless_summary.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "options/vary_file.h"

namespace
{
std::string seconds_text(double seconds)
{
    return three_decimals(seconds) + " s";
}

std::string number(const char* format, double value)
{
    return formatted_number(format, value);
}
}  // namespace

std::string formatted_number(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string json_string(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            quoted += std::string("\\") + c;
        else if (static_cast<unsigned char>(c) < 0x20)
            quoted += number("\\u%04x", static_cast<unsigned char>(c));
        else
            quoted += c;
    }
    return quoted + "\"";
}

lap_statistics statistics_of_laps(const std::vector<session_lap>& laps, bool valid_only)
{
    lap_statistics statistics;
    double sum = 0;
    for (const session_lap& lap : laps)
    {
        if (valid_only && !lap.valid)
            continue;
        const double t = lap.time_s;
        statistics.best = statistics.laps ? std::min(statistics.best, t) : t;
        statistics.worst = statistics.laps ? std::max(statistics.worst, t) : t;
        sum += t;
        ++statistics.laps;
    }
    if (statistics.laps)
        statistics.mean = sum / static_cast<double>(statistics.laps);
    return statistics;
}

double speed_up(double simulated_seconds, double wall_seconds)
{
    return wall_seconds > 0 ? simulated_seconds / wall_seconds : 0;
}

std::string format_headless_summary(const headless_summary& summary)
{
    const lap_statistics all = statistics_of_laps(summary.laps);
    const lap_statistics valid = statistics_of_laps(summary.laps, true);
    std::string text;
    text += "frames: " + std::to_string(summary.frames) + " of " + std::to_string(summary.frame_ms) + " ms\n";
    text += "seed: " + std::to_string(summary.seed) + "\n";
    if (summary.vary && summary.variation)
        text += "vary: " + summary.vary->preset +
                (summary.vary->file.empty() ? "" : " (" + summary.vary->file + ")") + " " +
                vary_values_text(*summary.variation) + "\n";
    text += "laps: " + std::to_string(all.laps) + "\n";
    text += "best lap: " + (all.laps ? seconds_text(all.best) : "-") + "\n";
    text += "mean lap: " + (all.laps ? seconds_text(all.mean) : "-") + "\n";
    text += "worst lap: " + (all.laps ? seconds_text(all.worst) : "-") + "\n";
    text += "valid laps: " + std::to_string(valid.laps) + " of " + std::to_string(all.laps) + "\n";
    text += "best valid lap: " + (valid.laps ? seconds_text(valid.best) : "-") + "\n";
    text += "mean valid lap: " + (valid.laps ? seconds_text(valid.mean) : "-") + "\n";
    text += "wall contacts: " + std::to_string(summary.wall_contacts) + "\n";
    text += std::string("laps judged on: ") + (summary.judged_by_progress
                                                   ? "wall contacts and progress along the centre line\n"
                                                   : "wall contacts alone (the track has no centre line)\n");
    text += "simulated time: " + seconds_text(summary.simulated_seconds) + "\n";
    text += "wall time: " + seconds_text(summary.wall_seconds) + "\n";
    text += number("speed-up: %.1fx real time\n", speed_up(summary.simulated_seconds, summary.wall_seconds));
    return text;
}

std::string format_results_json(const headless_summary& summary)
{
    const lap_statistics valid = statistics_of_laps(summary.laps, true);
    std::string json = "{\"laps\": [";
    for (std::size_t i = 0; i < summary.laps.size(); ++i)
    {
        const session_lap& lap = summary.laps[i];
        json += (i ? ", " : "") + std::string("{\"time_s\": ") + number("%.3f", lap.time_s) +
                ", \"valid\": " + (lap.valid ? "true" : "false") +
                ", \"contacts\": " + std::to_string(lap.contacts) +
                ", \"progress_m\": " + number("%.3f", lap.progress_mm / 1000.0) + "}";
    }
    json += "], \"valid_laps\": " + std::to_string(valid.laps);
    json += ", \"best_valid_lap_s\": " + (valid.laps ? number("%.3f", valid.best) : "null");
    json += ", \"mean_valid_lap_s\": " + (valid.laps ? number("%.4f", valid.mean) : "null");
    json += ", \"wall_contacts\": " + std::to_string(summary.wall_contacts);
    json += ", \"frames\": " + std::to_string(summary.frames);
    json += ", \"frame_ms\": " + std::to_string(summary.frame_ms);
    json += ", \"seed\": " + std::to_string(summary.seed);
    json += ", \"simulated_s\": " + number("%.3f", summary.simulated_seconds);
    json += ", \"wall_s\": " + number("%.6f", summary.wall_seconds);
    json += ", \"speedup\": " + number("%.1f", speed_up(summary.simulated_seconds, summary.wall_seconds));
    json += std::string(", \"end\": \"") + run_end_name(summary.end) + "\"";
    json += std::string(", \"judged_by_progress\": ") + (summary.judged_by_progress ? "true" : "false");
    json += ", \"archive\": " + json_string(summary.archive);
    json += ", \"autopilot\": " + json_string(summary.autopilot);
    if (summary.vary && summary.variation)
        json += ", \"vary\": " + vary_results_json(*summary.vary, *summary.variation);
    return json + "}\n";
}

std::string vary_results_json(const vary_request& request, const car_variation& drawn)
{
    std::string json = "{\"preset\": " + json_string(request.preset);
    if (!request.file.empty())
        json += ", \"file\": " + json_string(request.file);
    return json + ", " + vary_values_json(drawn) + "}";
}

std::string three_decimals(double value)
{
    return number("%.3f", value);
}

bool write_results_file(const std::string& path, const std::string& json, std::string& error)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file)
        file << json;
    if (file)
        file.close();
    if (!file)
    {
        error = "cannot write the results file '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}
