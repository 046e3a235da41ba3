#include "sim/lidar_seed.h"

#include <cstdint>

namespace
{
const std::uint64_t state_count = 2147483646u;  // M = 2^31 - 2 valid states
// A_i: primes, none dividing M = 2 * 3^2 * 7 * 11 * 31 * 151 * 331.
const std::uint64_t multiplier_a[lidar_sensor_count] = {48271u, 40693u, 1103515249u, 999999937u};
// B_i: chosen so that the ratios B_i / A_i (mod M) differ pairwise by neither
// 0 nor M / 2; seeds d and d + M, d + 2M then differ on some sensor.
const std::uint64_t multiplier_b[lidar_sensor_count] = {506952115u, 1013904223u, 22695477u, 134775813u};
}  // namespace

irr::u32 lidar_generator_start(irr::u32 seed, unsigned sensor)
{
    const std::uint64_t d = static_cast<irr::u32>(seed - 1u);
    const std::uint64_t q = d / state_count;
    const std::uint64_t r = d % state_count;
    const unsigned i = sensor % lidar_sensor_count;
    // r < 2^31 and A_i < 2^31: the product stays below 2^62.
    const std::uint64_t mixed = (r * multiplier_a[i] + q * multiplier_b[i]) % state_count;
    return static_cast<irr::u32>(1u + mixed);
}
