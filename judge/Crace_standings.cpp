#include "judge/Crace_standings.h"

#include <algorithm>
#include <numeric>

Crace_standings::Crace_standings(std::size_t cars, irr::u32 laps, bool line)
    : race_laps(laps), along_line(line), standing(cars)
{
}

void Crace_standings::frame(irr::u32 time_ms, const std::vector<car_frame>& cars)
{
    latest_ms = time_ms;
    // Overtakes: pairs of cars still racing whose order along the line
    // turned over in this frame.
    if (started)
        for (std::size_t a = 0; a < standing.size(); ++a)
            for (std::size_t b = 0; b < standing.size(); ++b)
                if (a != b && !standing[a].finished && !standing[b].finished &&
                    standing[a].at.progress_mm < standing[b].at.progress_mm &&
                    cars[a].progress_mm > cars[b].progress_mm)
                    ++standing[a].overtakes;

    // The flag, then the finishes it allows: the cars that complete the
    // laps in the flag's frame, and later each car's next passage.
    const bool flag_before = flag_fallen;
    if (!flag_fallen && race_laps > 0)
        for (const car_frame& car : cars)
            if (car.laps >= race_laps)
            {
                flag_fallen = true;
                flag_ms = time_ms;
            }
    for (std::size_t i = 0; i < standing.size(); ++i)
    {
        car_standing& s = standing[i];
        if (s.finished)
            continue;
        s.at = cars[i];
        if (s.farthest.empty() || cars[i].progress_mm > s.farthest.back().second)
            s.farthest.emplace_back(time_ms, cars[i].progress_mm);
        const bool finishes = flag_fallen && (flag_before ? cars[i].passage : cars[i].laps >= race_laps);
        if (finishes)
        {
            s.finished = true;
            s.finish_ms = time_ms;
        }
    }
    // A finished car's farthest point goes on growing for the gaps of the
    // cars behind it, should it lead.
    for (std::size_t i = 0; i < standing.size(); ++i)
    {
        car_standing& s = standing[i];
        if (s.finished && s.finish_ms != time_ms && cars[i].progress_mm > s.farthest.back().second)
            s.farthest.emplace_back(time_ms, cars[i].progress_mm);
    }
    started = true;
}

bool Crace_standings::all_finished() const
{
    return std::all_of(standing.begin(), standing.end(), [](const car_standing& s) { return s.finished; });
}

bool Crace_standings::ahead(std::size_t a, std::size_t b) const
{
    const car_standing& p = standing[a];
    const car_standing& q = standing[b];
    if (p.at.valid_laps != q.at.valid_laps)
        return p.at.valid_laps > q.at.valid_laps;
    if (p.finished != q.finished)
        return p.finished;
    if (p.finished && p.finish_ms != q.finish_ms)
        return p.finish_ms < q.finish_ms;
    if (!p.finished && p.at.progress_mm != q.at.progress_mm)
        return p.at.progress_mm > q.at.progress_mm;
    return a < b;
}

std::vector<std::size_t> Crace_standings::order() const
{
    std::vector<std::size_t> cars(standing.size());
    std::iota(cars.begin(), cars.end(), std::size_t{0});
    std::sort(cars.begin(), cars.end(), [this](std::size_t a, std::size_t b) { return ahead(a, b); });
    return cars;
}

std::size_t Crace_standings::position(std::size_t car) const
{
    const std::vector<std::size_t> cars = order();
    return static_cast<std::size_t>(std::find(cars.begin(), cars.end(), car) - cars.begin()) + 1;
}

double Crace_standings::reached_ms(std::size_t car, double progress) const
{
    const std::vector<std::pair<irr::u32, double>>& f = standing[car].farthest;
    const auto at =
        std::lower_bound(f.begin(), f.end(), progress,
                         [](const std::pair<irr::u32, double>& p, double d) { return p.second < d; });
    if (at == f.end())
        return -1;
    if (at == f.begin())
        return at->first;
    const auto before = at - 1;
    const double share = (progress - before->second) / (at->second - before->second);
    return before->first + share * (static_cast<double>(at->first) - before->first);
}

irr::u32 Crace_standings::standing_ms(std::size_t car) const
{
    return standing[car].finished ? standing[car].finish_ms : latest_ms;
}

double Crace_standings::gap_s(std::size_t car) const
{
    const std::size_t leader = order().front();
    if (car == leader)
        return 0;
    if (!along_line)
        return standing[car].finished && standing[leader].finished
                   ? (static_cast<double>(standing[car].finish_ms) - standing[leader].finish_ms) / 1000.0
                   : 0;
    const double leader_reached = reached_ms(leader, standing[car].at.progress_mm);
    if (leader_reached >= 0)
        return (standing_ms(car) - leader_reached) / 1000.0;
    const double car_reached = reached_ms(car, standing[leader].at.progress_mm);
    return car_reached >= 0 ? -(standing_ms(leader) - car_reached) / 1000.0 : 0;
}
