#include "sim/Ccommand_delay.h"

Ccommand_delay::Ccommand_delay(irr::u32 frames) : line(frames) {}

Ccommand_delay::commands Ccommand_delay::push(commands given)
{
    if (line.empty())
        return given;
    const commands out = line[oldest];
    line[oldest] = given;
    oldest = (oldest + 1) % line.size();
    return out;
}

void Ccommand_delay::clear()
{
    line.assign(line.size(), commands());
    oldest = 0;
}

std::vector<Ccommand_delay::commands> Ccommand_delay::pending() const
{
    std::vector<commands> pairs;
    for (std::size_t i = 0; i < line.size(); ++i)
        pairs.push_back(line[(oldest + i) % line.size()]);
    return pairs;
}

void Ccommand_delay::restore(const std::vector<commands>& pairs)
{
    line = pairs;
    oldest = 0;
}
