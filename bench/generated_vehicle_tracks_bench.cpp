// The generated tracks for each built-in vehicle's size over many seeds: are
// they sound for that car, how large are they, how long does one take.
//
//   build/bench/generated_vehicle_tracks_bench [seeds, default 200] [first seed, default 0]
//
// For each vehicle (tests/support/vehicle_sizes.h) and each difficulty, the
// tracks of seeds first .. first + seeds - 1 are generated for its size
// (design/track_generator.h), and each one's description is built again and
// checked for that car on its own (design/track_build.h), as redeze-track
// build would. A track "passes the checks" when the generator gave a sound
// track of its own draw (not the fallback oval, which is sound too) and its
// description builds sound again. It prints one row per vehicle and
// difficulty: the tracks, how many pass, the fallbacks, the draws per track,
// the tracks with a warning (a bend tighter than the basic autopilot
// follows), the centre line's lengths, the corridors' widths, the tightest
// bend, and the time per track (generate, check, make the meshes).
//
// The goal it measures: every track of every vehicle passes the checks for
// that vehicle, with no fallback.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "design/track_build.h"
#include "design/track_generator.h"
#include "tests/support/vehicle_sizes.h"

int main(int argc, char** argv)
{
    const unsigned seeds = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 200;
    const unsigned first = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 0;
    if (seeds == 0)
    {
        std::fprintf(stderr, "usage: %s [seeds, at least 1] [first seed]\n", argv[0]);
        return 64;
    }
    std::printf("%u seeds from %u per vehicle and difficulty\n", seeds, first);
    std::printf("%-13s %-7s %-6s %-12s %-9s %-5s %-6s %-11s %-11s %-9s %-8s\n", "vehicle", "level", "tracks",
                "pass checks", "fallbacks", "draws", "warned", "length m", "width mm", "tightest",
                "ms/track");
    int status = 0;
    for (const sized_vehicle& v : builtin_vehicle_sizes())
        for (const track_difficulty difficulty :
             {track_difficulty::easy, track_difficulty::medium, track_difficulty::hard})
        {
            unsigned passed = 0, fallbacks = 0, warned = 0, draws = 0;
            double min_length = 1e300, max_length = 0, min_width = 1e300, max_width = 0, tightest = 1e300;
            double seconds = 0;
            for (unsigned seed = first; seed < first + seeds; ++seed)
            {
                const auto start = std::chrono::steady_clock::now();
                const generated_track g = generate_track(seed, difficulty, v.size, v.name);
                seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                built_track again;
                std::string fault;
                const bool sound = build_track(g.description, v.size, again, fault);
                if (!sound)
                    std::printf("  %s: %s\n", g.description.name.c_str(), fault.c_str());
                passed += sound && g.attempts > 0;
                fallbacks += g.attempts == 0;
                draws += g.attempts;
                warned += !g.track.report.warnings.empty();
                const Ctrack_design& d = *g.track.design;
                min_length = std::min(min_length, d.length() / 1000);
                max_length = std::max(max_length, d.length() / 1000);
                min_width = std::min(min_width, 2 * d.min_half_width());
                max_width = std::max(max_width, 2 * d.max_half_width());
                tightest = std::min(tightest, d.min_radius());
            }
            const unsigned drawn = seeds - fallbacks;
            std::printf("%-13s %-7s %6u %4u (%3.0f%%) %9u %5.2f %6u %5.1f-%-5.1f %5.0f-%-5.0f %9.0f %8.1f\n",
                        v.name.c_str(), difficulty_name(difficulty), seeds, passed, 100.0 * passed / seeds,
                        fallbacks, drawn ? static_cast<double>(draws) / drawn : 0.0, warned, min_length,
                        max_length, min_width, max_width, tightest, 1000 * seconds / seeds);
            std::fflush(stdout);
            if (passed != seeds)
                status = 1;
        }
    return status;
}
