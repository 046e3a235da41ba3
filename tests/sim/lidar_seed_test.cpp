/*
 * Checks how one session seed is turned into a generator start state for each lidar sensor. Seed 1
 * gives the same start to all sensors, while the other tested seeds must give valid states that
 * differ between sensors and between seeds.
 */
#include "sim/lidar_seed.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace
{
using irr::u32;

// The largest state; the smallest is 1, because a multiplicative generator would never leave 0.
const u32 valid_states = 2147483646u;  // 2^31 - 2

std::array<u32, lidar_sensor_count> starts(u32 seed)
{
    std::array<u32, lidar_sensor_count> s{};
    for (unsigned i = 0; i < lidar_sensor_count; ++i)
        s[i] = lidar_generator_start(seed, i);
    return s;
}

TEST(LidarSeed, SeedOneKeepsTheHistoricalStartOfEverySensor)
{
    for (unsigned i = 0; i < lidar_sensor_count; ++i)
        EXPECT_EQ(lidar_generator_start(1, i), 1u) << "sensor " << i;
}

TEST(LidarSeed, EverySeedGivesValidDistinctStreams)
{
    // Edges of the 32-bit range and of the generator's state range, where
    // the derivation's quotient changes.
    const u32 seeds[] = {0u,          2u,          3u,          12345u,      2147483646u,
                         2147483647u, 2147483648u, 4294967293u, 4294967294u, 4294967295u};
    // Seed 1 goes in first, so another seed that also gave all ones would count as a repeat.
    std::set<std::array<u32, lidar_sensor_count>> seen{starts(1)};
    for (u32 seed : seeds)
    {
        const auto s = starts(seed);
        for (unsigned i = 0; i < lidar_sensor_count; ++i)
        {
            EXPECT_GE(s[i], 1u) << "seed " << seed;
            EXPECT_LE(s[i], valid_states) << "seed " << seed;
            for (unsigned j = 0; j < i; ++j)
                EXPECT_NE(s[i], s[j]) << "seed " << seed << ": sensors " << i << " and " << j;
        }
        EXPECT_TRUE(seen.insert(s).second) << "seed " << seed << " repeats another seed's states";
    }
}

TEST(LidarSeed, SeedsOneStateRangeApartStillDiffer)
{
    // d and d + (2^31 - 2) share their remainder: the quotient term keeps
    // them apart.
    for (u32 d : {0u, 1u, 1000u, 2147483647u})
    {
        // The largest d gives b = 4294967294, which still fits in 32 bits.
        const u32 a = d + 1u;
        const u32 b = d + 1u + valid_states;
        EXPECT_NE(starts(a), starts(b)) << a << " vs " << b;
    }
}
}  // namespace
