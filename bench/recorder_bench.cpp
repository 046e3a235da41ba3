// What recording a run costs the runner: the headless runner's frame loop
// (a session of the basic autopilot on the first track, 16 ms frames, its
// telemetry written as the runner writes it by default) alone, with the
// trace (--trace), with the replay file (--record), and with every frame's
// record kept in memory (what Python's environments keep for rendering and
// save_replay). The variants run in turn, several rounds, each the same
// frames of the same run; the medians' ratios to the runner alone are
// printed with each variant's frames per second.
//
// Usage: build/bench/recorder_bench [frames per run, default 60000] [rounds, default 5]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "session/Csession.h"

namespace
{
namespace fs = std::filesystem;

struct variant
{
    const char* name;
    bool trace;
    bool replay;
    bool keep;
};

double frames_per_second(const variant& v, unsigned frames)
{
    const fs::path folder = fs::temp_directory_path();
    session_options o;
    o.archive = std::string(REDEZE_BUILD_DIR) + "/sim.pk3";
    o.telemetry = (folder / "redeze_recorder_bench_telemetry.csv").string();
    if (v.trace)
        o.trace = (folder / "redeze_recorder_bench_trace.csv").string();
    if (v.replay)
        o.replay = (folder / "redeze_recorder_bench.replay").string();
    o.keep_frames = v.keep;
    o.console = false;
    Csession session(o);
    if (!session.start())
    {
        std::fprintf(stderr, "recorder_bench: %s\n", session.error().c_str());
        std::exit(1);
    }
    const auto start = std::chrono::steady_clock::now();
    for (unsigned k = 0; k < frames; ++k)
        session.step();
    session.finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::error_code ignored;
    for (const std::string& file : {o.telemetry, o.trace, o.replay})
        if (!file.empty())
            fs::remove(file, ignored);
    return frames / seconds;
}
}  // namespace

int main(int argc, char** argv)
{
    const unsigned frames = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 60000;
    const unsigned rounds = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 5;
    const variant variants[] = {
        {"runner (telemetry)", false, false, false},     {"+ trace", true, false, false},
        {"+ replay file", false, true, false},           {"+ trace + replay file", true, true, false},
        {"+ frames kept in memory", false, false, true}, {"runner again", false, false, false}};
    const std::size_t count = sizeof variants / sizeof variants[0];
    std::vector<std::vector<double>> rates(count);
    for (unsigned round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < count; ++i)
            rates[i].push_back(frames_per_second(variants[i], frames));

    std::printf("%u frames of 16 ms per run, %u rounds, median frames per second:\n", frames, rounds);
    double base = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        std::vector<double>& r = rates[i];
        std::sort(r.begin(), r.end());
        const double median = r[r.size() / 2];
        if (i == 0)
            base = median;
        std::printf("  %-26s %10.0f  %.3f of the runner's speed (cost %+.1f %%)\n", variants[i].name, median,
                    median / base, (base / median - 1) * 100);
    }
    return 0;
}
