#include "sensor/sensor_random.h"

#include <cmath>

namespace
{
std::uint64_t mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
}  // namespace

sensor_random seeded_random(std::uint64_t seed)
{
    sensor_random random;
    random.state = seed;
    return random;
}

std::uint64_t next_bits(sensor_random& random)
{
    random.state += 0x9e3779b97f4a7c15ull;
    return mix(random.state);
}

double next_uniform(sensor_random& random)
{
    return static_cast<double>(next_bits(random) >> 11) * (1.0 / 9007199254740992.0);
}

double next_normal(sensor_random& random)
{
    if (random.has_spare)
    {
        random.has_spare = false;
        return random.spare;
    }
    double x, y, r2;
    do
    {
        x = 2.0 * next_uniform(random) - 1.0;
        y = 2.0 * next_uniform(random) - 1.0;
        r2 = x * x + y * y;
    } while (r2 >= 1.0 || r2 == 0.0);
    const double m = std::sqrt(-2.0 * std::log(r2) / r2);
    random.spare = x * m;
    random.has_spare = true;
    return y * m;
}

std::uint64_t sensor_seed(std::uint64_t run_seed, const char* name)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char* c = name; *c; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 0x100000001b3ull;
    return mix(hash ^ mix(run_seed));
}
