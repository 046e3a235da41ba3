// How long a track description takes to be read, planned, designed and
// checked (build_track_text, what redeze-track check does), for the worst
// files found within the caps (4 MiB, 10000 pieces or points, every number
// in range) beside a plain 19 m oval: each must be accepted or refused
// within a second. After the table the run prints each case's time as a
// multiple of the oval's.
//
// Before the centre line's queries found their piece by bisection and the
// pieces' turn was capped, the first three took minutes (9999 full circles:
// still planning after 2 minutes) and the track of 10000 points on a circle
// 9.5 s.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "design/track_build.h"

namespace
{
std::string header(int width_mm, double heading_deg = 0)
{
    return "{\"format\": \"redeze-track 1\", \"name\": \"worst\", \"width_mm\": " + std::to_string(width_mm) +
           ", \"origin\": {\"x_mm\": 0, \"z_mm\": 0, \"heading_deg\": " + std::to_string(heading_deg) + "}, ";
}

std::string pieces(const std::vector<std::string>& list)
{
    std::string text = "\"pieces\": [";
    for (std::size_t i = 0; i < list.size(); ++i)
        text += (i ? ", " : "") + list[i];
    return text + "]}";
}

std::string points(const std::vector<std::pair<double, double>>& list, int width_mm)
{
    std::string text =
        "{\"format\": \"redeze-track 1\", \"name\": \"worst\", \"width_mm\": " + std::to_string(width_mm) +
        ", \"points\": [";
    char buffer[64];
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        std::snprintf(buffer, sizeof buffer, "%s[%.3f, %.3f]", i ? ", " : "", list[i].first, list[i].second);
        text += buffer;
    }
    return text + "]}";
}

struct bench_case
{
    const char* name;
    std::string text;
};

std::vector<bench_case> make_cases()
{
    const double pi = 3.14159265358979323846;
    std::vector<bench_case> cases;
    cases.push_back(
        {"oval",
         header(1400) + pieces({"{\"straight_mm\": 5000}", "{\"radius_mm\": 1500, \"left_deg\": 180}",
                                "{\"straight_mm\": 5000}", "{\"radius_mm\": 1500, \"left_deg\": 180}"})});
    std::vector<std::string> list(9999, "{\"radius_mm\": 100000, \"right_deg\": 360}");
    cases.push_back({"9999_full_circles", header(1000) + pieces(list)});
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i] =
            i % 2 ? "{\"radius_mm\": 1000, \"left_deg\": 360}" : "{\"radius_mm\": 1000, \"right_deg\": 360}";
    cases.push_back({"9999_circles_turning_360_net", header(1000) + pieces(list)});
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < 10000; ++i)
        p.push_back({3.0 * i, i % 2 * 5000.0});
    cases.push_back({"10000_points_zigzag", points(p, 1000)});
    p.clear();
    for (int i = 0; i < 10000; ++i)
        p.push_back({9000 * std::cos(2 * pi * i / 10000), 9000 * std::sin(2 * pi * i / 10000)});
    cases.push_back({"10000_points_on_a_circle", points(p, 1000)});
    // 9996 straights of a thousandth of a millimetre, four in one place: the
    // crossings' grid sees thousands of chords in one cell.
    list.clear();
    for (int q = 0; q < 4; ++q)
    {
        list.insert(list.end(), 2499, "{\"straight_mm\": 0.001}");
        list.push_back("{\"radius_mm\": 2000, \"right_deg\": 90}");
    }
    cases.push_back({"9996_straights_of_1_um", header(1000) + pieces(list)});
    list.assign(10000, "{\"radius_mm\": 12000, \"right_deg\": 0.036}");
    cases.push_back({"10000_arcs_of_a_circle", header(1000) + pieces(list)});
    // A square 250 km a side, at 45 degrees: off the floor, and 1000 km of
    // walls to probe every 50 mm.
    list.clear();
    for (int q = 0; q < 4; ++q)
    {
        list.insert(list.end(), 2499, "{\"straight_mm\": 100000}");
        list.push_back("{\"radius_mm\": 1000, \"left_deg\": 90}");
    }
    cases.push_back({"1000_km_square", header(1000, 45) + pieces(list)});
    // A 10 m wide corridor at 45 degrees: the lap gate's box is probed on
    // a 50 mm grid.
    list.clear();
    for (int q = 0; q < 4; ++q)
    {
        list.insert(list.end(), 2400, "{\"straight_mm\": 3}");
        list.push_back("{\"radius_mm\": 6000, \"left_deg\": 90}");
    }
    cases.push_back({"10_m_corridor_at_45_degrees", header(10000, 45) + pieces(list)});
    return cases;
}

std::map<std::string, double> seconds;

void build(benchmark::State& state, const bench_case* c)
{
    double total = 0;
    for (auto _ : state)
    {
        built_track track;
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        const bool sound = build_track_text(c->text, track, error);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(sound);
        state.SetLabel(sound ? "sound" : error.substr(0, 60));
    }
    seconds[c->name] = total / static_cast<double>(state.iterations());
}
}  // namespace

int main(int argc, char** argv)
{
    static const std::vector<bench_case> cases = make_cases();
    for (const bench_case& c : cases)
        benchmark::RegisterBenchmark(c.name, build, &c)->Unit(benchmark::kMillisecond)->MinTime(0.2);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (seconds.count("oval"))
        for (const bench_case& c : cases)
            if (seconds.count(c.name))
                std::printf("%-32s %9.3f ms  %8.1f x the oval's\n", c.name, seconds[c.name] * 1000,
                            seconds[c.name] / seconds["oval"]);
    return 0;
}
