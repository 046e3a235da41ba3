#include "world/Cprogress_tracker.h"

#include <algorithm>
#include <cmath>

Cprogress_tracker::Cprogress_tracker(const Ccentre_line& line, double x, double z, double max_step)
    : line(&line), max_step(max_step)
{
    update(x, z);
}

double Cprogress_tracker::update(double x, double z)
{
    if (!std::isfinite(x) || !std::isfinite(z))
        return 0;
    if (!placed)
    {
        placed = true;
        last_x = x;
        last_z = z;
        last = line->project(x, z);
        return 0;
    }
    const double moved = std::hypot(x - last_x, z - last_z);
    last_x = x;
    last_z = z;
    if (!(moved <= max_step))
    {
        last = line->project(x, z);
        return 0;
    }

    // A frame adds at most 2 * moved; half a corridor more lets the nearest
    // point run ahead where the car cuts the inside of a bend.
    const double reach = 2 * moved + line->half_width();
    Ccentre_line::projection now = line->project_near(x, z, last, reach);
    const double length = line->length();
    // The progress change, unwrapped across the start: the shorter way round.
    auto change = [&](const Ccentre_line::projection& p)
    {
        double d = std::fmod(p.progress - last.progress, length);
        if (d > length / 2)
            d -= length;
        else if (d < -length / 2)
            d += length;
        return d;
    };
    if (now.distance > 2 * line->half_width())
    {
        const Ccentre_line::projection anywhere = line->project(x, z);
        if (anywhere.distance < now.distance)
        {
            if (std::fabs(change(anywhere)) > reach)
            {
                last = anywhere;
                return 0;
            }
            now = anywhere;
        }
    }
    const double delta = std::clamp(change(now), -2 * moved, 2 * moved);
    last = now;
    total += delta;
    return delta;
}
