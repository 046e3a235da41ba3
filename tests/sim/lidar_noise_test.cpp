#include "sim/Clidar_noise.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using irr::f32;
using irr::u32;

TEST(LidarNoise, MinimalStandardGeneratorFromSeedOne)
{
    u32 state = 1;
    EXPECT_EQ(Clidar_noise::next(state), 16807u);
    EXPECT_EQ(Clidar_noise::next(state), 282475249u);
    EXPECT_EQ(Clidar_noise::next(state), 1622650073u);
    EXPECT_EQ(Clidar_noise::next(state), 984943658u);
    EXPECT_EQ(state, 984943658u);
}

TEST(LidarNoise, GeneratorStaysInRangeWhereTheProductOverflows32Bits)
{
    // Compared with the plain 64-bit product; the largest states are where a
    // naive 32-bit product would wrap.
    const u32 states[] = {1u, 127772u, 127773u, 127774u, 1000000000u, 2147483645u, 2147483646u};
    for (u32 s : states)
    {
        u32 state = s;
        const unsigned long long expected = 16807ull * s % 2147483647ull;
        EXPECT_EQ(Clidar_noise::next(state), expected) << "from " << s;
        EXPECT_GE(state, 1u);
        EXPECT_LE(state, 2147483646u);
    }
}

TEST(LidarNoise, UniformUsesTwoDrawsPerValue)
{
    u32 state = 1;
    EXPECT_EQ(Clidar_noise::uniform(state), 0.13153778773876065);
    EXPECT_EQ(state, 282475249u);
    EXPECT_EQ(Clidar_noise::uniform(state), 0.4586501320232198);
    EXPECT_EQ(state, 984943658u);
}

TEST(LidarNoise, PolarMethodReturnsTheCachedPartnerWithoutDrawing)
{
    Clidar_noise noise;
    EXPECT_EQ(noise.mean, 0.0);
    EXPECT_EQ(noise.stddev, 50.0);
    EXPECT_FALSE(noise.saved_available);

    u32 state = 1;
    const double first = noise.standard_normal(state);
    EXPECT_NEAR(first, -0.12196578, 1e-8);
    EXPECT_TRUE(noise.saved_available);
    const u32 after_pair = state;

    const double second = noise.standard_normal(state);
    EXPECT_NEAR(second, -1.0868180, 1e-7);
    EXPECT_EQ(state, after_pair);
    EXPECT_FALSE(noise.saved_available);

    EXPECT_NEAR(noise.standard_normal(state), 0.68428994, 1e-8);
    EXPECT_NEAR(noise.standard_normal(state), -1.0751891, 1e-7);
}

TEST(LidarNoise, ReadingsOfAWallAtOneMetreAreBitExact)
{
    // The same arithmetic as the lidar: scaled variate plus the f32 range,
    // summed in double and rounded once to f32.
    Clidar_noise noise;
    u32 state = 1;
    const f32 expected[] = {993.90173f, 945.65912f, 1034.2145f, 946.24054f};
    for (f32 e : expected)
    {
        const double n = noise.standard_normal(state);
        EXPECT_EQ(static_cast<f32>(n * noise.stddev + noise.mean + static_cast<double>(1000.f)), e);
    }
}

TEST(LidarNoise, LongRunHasTheConfiguredSpread)
{
    // A gross check of the distribution: any slip in the polar method (wrong
    // acceptance test, wrong factor) moves these far outside the bounds.
    Clidar_noise noise;
    u32 state = 1;
    const int count = 100000;
    double sum = 0.0, sum_sq = 0.0;
    int beyond_two_sigma = 0;
    for (int i = 0; i < count; ++i)
    {
        const double v = noise.standard_normal(state) * noise.stddev + noise.mean;
        sum += v;
        sum_sq += v * v;
        if (std::fabs(v) > 100.0)
            ++beyond_two_sigma;
    }
    const double mean = sum / count;
    const double deviation = std::sqrt(sum_sq / count - mean * mean);
    EXPECT_NEAR(mean, 0.0, 1.0);
    EXPECT_NEAR(deviation, 50.0, 1.0);
    EXPECT_NEAR(beyond_two_sigma / double(count), 0.0455, 0.005);
}

}  // namespace
