// What racing costs: the frames per second of each car of an 8-car race
// (basic autopilots from the grid, solid contact: every lidar beam also
// tested against 7 bodies, every pair's ways tested for contact, the race
// judged) against those of a one-car race on the same track, side by side in
// one run: rounds taken in turn, the median of each. An 8-car ghost race
// (no sight, no contact) shows how much of the difference is the cars'
// interaction and how much is merely eight sessions instead of one.
//
// The goal: each car of the 8-car solid race at least 80 % of the frames per
// second of the one-car race.
//
//   build/bench/race_bench [frames per round, default 3000] [rounds, default 7]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "race/Crace.h"

namespace
{
race_options race_of(unsigned cars, car_contact_mode contact)
{
    race_options race;
    race.contact = contact;
    for (unsigned n = 1; n <= cars; ++n)
    {
        session_options car;
        car.archive = std::string(REDEZE_BUILD_DIR) + "/sim.pk3";
        car.seed = race_car_seed(1, n);
        car.telemetry.clear();
        car.console = false;
        race.cars.push_back(car);
    }
    return race;
}

// Frames per second of each car (car frames made per second of wall time)
// over `frames` race frames from the grid (the race reset before the clock
// runs).
double car_frames_per_second(Crace& race, unsigned frames)
{
    if (!race.reset())
    {
        std::fprintf(stderr, "race_bench: %s\n", race.error().c_str());
        std::exit(1);
    }
    const auto start = std::chrono::steady_clock::now();
    for (unsigned k = 0; k < frames; ++k)
        if (!race.step())
        {
            std::fprintf(stderr, "race_bench: %s\n", race.error().c_str());
            std::exit(1);
        }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(frames) * race.cars() / seconds;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
}  // namespace

int main(int argc, char** argv)
{
    const unsigned frames = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 3000;
    const unsigned rounds = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 7;
    if (frames == 0 || rounds == 0)
    {
        std::fprintf(stderr, "usage: race_bench [frames per round] [rounds]\n");
        return 2;
    }
    struct entry
    {
        const char* name;
        Crace race;
        std::vector<double> rates;
    };
    entry entries[] = {{"1 car", Crace(race_of(1, car_contact_mode::solid)), {}},
                       {"8 cars, solid", Crace(race_of(8, car_contact_mode::solid)), {}},
                       {"8 cars, ghost", Crace(race_of(8, car_contact_mode::ghost)), {}}};
    for (entry& e : entries)
        if (!e.race.start())
        {
            std::fprintf(stderr, "race_bench: %s\n", e.race.error().c_str());
            return 1;
        }
    for (unsigned r = 0; r < rounds; ++r)
        for (entry& e : entries)
            e.rates.push_back(car_frames_per_second(e.race, frames));

    const double alone = median(entries[0].rates);
    std::printf("%u frames a round (%.1f s simulated), %u rounds in turn, medians:\n", frames,
                frames * 16 / 1000.0, rounds);
    std::printf("%-14s %14s %14s %10s\n", "race", "frames/s/car", "us/frame/car", "of 1 car");
    for (entry& e : entries)
    {
        const double rate = median(e.rates);
        std::printf("%-14s %14.0f %14.2f %9.1f%%\n", e.name, rate, 1e6 / rate, 100 * rate / alone);
    }
    const double ratio = median(entries[1].rates) / alone;
    std::printf("8 cars, solid, per car: %.1f %% of one car's frames per second (goal: at least 80 %%)\n",
                100 * ratio);
    return 0;
}
