#include "sim/Ctimed_command_delay.h"

Ctimed_command_delay::Ctimed_command_delay(std::int64_t delay_us) : delay(delay_us) {}

Ctimed_command_delay::commands Ctimed_command_delay::push(std::int64_t time_us, commands values)
{
    line.push_back({time_us, values});
    // Only the last commands given at or before time - delay still act;
    // the older ones are done.
    const std::int64_t acting_since = time_us - delay;
    while (line.size() - first >= 2 && line[first + 1].time_us <= acting_since)
        ++first;
    // Keeps the line short without moving it at every frame.
    if (first > 64 && 2 * first > line.size())
    {
        line.erase(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(first));
        first = 0;
    }
    return line[first].time_us <= acting_since ? line[first].values : commands();
}

void Ctimed_command_delay::clear()
{
    line.clear();
    first = 0;
}

std::vector<Ctimed_command_delay::given> Ctimed_command_delay::pending() const
{
    return std::vector<given>(line.begin() + static_cast<std::ptrdiff_t>(first), line.end());
}

void Ctimed_command_delay::restore(const std::vector<given>& pending_line)
{
    line = pending_line;
    first = 0;
}
