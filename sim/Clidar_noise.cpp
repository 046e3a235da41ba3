#include "sim/Clidar_noise.h"

#include <cmath>

using irr::s32;
using irr::u32;

Clidar_noise::Clidar_noise() : mean(0.0), stddev(50.0), saved(0.0), saved_available(false) {}

u32 Clidar_noise::next(u32& state)
{
    // Schrage's decomposition of 16807 * state, so that nothing leaves 32 bits:
    // m = 2^31 - 1 = a * q + r with q = 127773, r = 2836 < q.
    const s32 s = static_cast<s32>(state);
    s32 t = 16807 * (s % 127773) - 2836 * (s / 127773);
    if (t < 0)
        t += 2147483647;
    state = static_cast<u32>(t);
    return state;
}

double Clidar_noise::uniform(u32& state)
{
    // Two draws of 2^31 - 2 values each, the first as the low digit.
    const double range = 2147483646.0;
    double sum = static_cast<double>(next(state) - 1) * 1.0;
    sum += static_cast<double>(next(state) - 1) * range;
    const double u = sum / (range * range);
    // Keeps the interval half-open should the quotient ever round up to 1.
    if (u >= 1.0)
        return std::nextafter(1.0, 0.0);
    return u;
}

double Clidar_noise::standard_normal(u32& state)
{
    if (saved_available)
    {
        saved_available = false;
        return saved;
    }

    double x;
    double y;
    double r2;
    do
    {
        x = 2.0 * uniform(state) - 1.0;
        y = 2.0 * uniform(state) - 1.0;
        r2 = x * x + y * y;
    } while (r2 > 1.0 || r2 == 0.0);

    const double m = std::sqrt(-2.0 * std::log(r2) / r2);
    saved = x * m;
    saved_available = true;
    return y * m;
}
