// The decimal text helpers against the C library's printf, which wrote the
// telemetry and trace fields before: a table of exact bytes for the cases
// that matter (signs of zero, ties, the non-finite, the extremes), then
// seeded random values of every kind.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "text/decimal_text.h"

using irr::u32;

namespace
{
std::string fixed(double value, int decimals)
{
    char buffer[max_fixed_chars];
    return std::string(buffer, write_fixed(buffer, value, decimals));
}

std::string printf_fixed(double value, int decimals)
{
    char buffer[max_fixed_chars + 1];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

double float_from_bits(u32 bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double double_from_bits(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(DecimalText, ExactBytes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {0.0, 6, "0.000000"},
        {-0.0, 6, "-0.000000"},
        {-1e-9, 6, "-0.000000"},  // a negative that rounds to zero keeps its sign
        {-4e-7, 6, "-0.000000"},
        {-6e-7, 6, "-0.000001"},
        {1e-9, 6, "0.000000"},
        {1.5, 6, "1.500000"},
        {-0.25, 6, "-0.250000"},
        {static_cast<double>(1234.5f / 10.f), 6, "123.449997"},  // the float's own value
        {0.0078125, 6, "0.007812"},                              // an exact tie goes to even
        {0.0234375, 6, "0.023438"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {-0.5, 0, "-0"},
        {0.0625, 3, "0.062"},
        {0.1875, 3, "0.188"},
        {99.99996, 4, "100.0000"},  // rounding carries into a new digit
        {1e-300, 17, "0.00000000000000000"},
        {static_cast<double>(FLT_MAX), 6, "340282346638528859811704183484516925440.000000"},
        {static_cast<double>(-FLT_MAX), 3, "-340282346638528859811704183484516925440.000"},
        {static_cast<double>(FLT_TRUE_MIN), 6, "0.000000"},
        {static_cast<double>(-FLT_TRUE_MIN), 6, "-0.000000"},
        {nan, 6, "nan"},
        {-nan, 6, "-nan"},
        {inf, 6, "inf"},
        {-inf, 3, "-inf"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.value << " with " << c.decimals << " decimals";
        EXPECT_EQ(printf_fixed(c.value, c.decimals), c.text) << "printf disagrees with the table";
    }
    EXPECT_EQ(fixed(DBL_MAX, 0).size(), 309u);
    EXPECT_EQ(fixed(-DBL_MAX, max_fixed_decimals).size(), max_fixed_chars);
}

TEST(DecimalText, Unsigned)
{
    const u32 values[] = {0u, 7u, 10u, 61234u, 4294967295u};
    for (u32 value : values)
    {
        char buffer[max_unsigned_chars];
        char expected[16];
        std::snprintf(expected, sizeof expected, "%u", static_cast<unsigned>(value));
        EXPECT_EQ(std::string(buffer, write_unsigned(buffer, value)), expected);
    }
}

TEST(DecimalText, AppendsToText)
{
    std::string text = "t=";
    append_unsigned(text, 42);
    text += ';';
    append_fixed(text, -0.0, 3);
    EXPECT_EQ(text, "t=42;-0.000");
}

// Every kind of float as the telemetry and the trace widen them (random bit
// patterns: normal, subnormal, zero, infinite, NaN with any payload and
// sign), at the decimals the files use; then doubles of every magnitude at
// every number of decimals; then unsigned values.
TEST(DecimalText, SameBytesAsPrintfForRandomValues)
{
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 300000; ++i)
    {
        const u32 bits = static_cast<u32>(random());
        // Half of them near the range of the readings, whose digits matter.
        const double value =
            i % 2 ? float_from_bits(bits)
                  : static_cast<double>(static_cast<float>(std::ldexp(
                        static_cast<double>(bits) / 4294967296.0 - 0.5, static_cast<int>(bits % 40) - 20)));
        for (int decimals : {6, 3, 4})
            ASSERT_EQ(fixed(value, decimals), printf_fixed(value, decimals)) << "float bits " << bits;
    }
    for (int i = 0; i < 100000; ++i)
    {
        const std::uint64_t bits = random();
        const double value = double_from_bits(bits);
        const int decimals = static_cast<int>(random() % (max_fixed_decimals + 1));
        ASSERT_EQ(fixed(value, decimals), printf_fixed(value, decimals)) << "double bits " << bits;
    }
    // Around the limits of the integer way (a scaled value of 2^64, tiny
    // values, whole numbers up to 2^66), and dyadic values whose digits end
    // in ties at some number of decimals.
    for (int i = 0; i < 200000; ++i)
    {
        const double significand = static_cast<double>(random() >> 11);  // 53 bits
        const int decimals = static_cast<int>(random() % (max_fixed_decimals + 1));
        const int power = i % 2 ? static_cast<int>(random() % 220) - 180 : -static_cast<int>(random() % 30);
        double value = std::ldexp(i % 4 < 2 ? significand : std::floor(significand / 1e9), power);
        if (random() % 2)
            value = -value;
        ASSERT_EQ(fixed(value, decimals), printf_fixed(value, decimals))
            << value << " with " << decimals << " decimals";
    }
    for (int i = 0; i < 100000; ++i)
    {
        const u32 value = static_cast<u32>(random() >> (random() % 32));
        char buffer[max_unsigned_chars];
        char expected[16];
        std::snprintf(expected, sizeof expected, "%u", static_cast<unsigned>(value));
        ASSERT_EQ(std::string(buffer, write_unsigned(buffer, value)), expected);
    }
}
// The single-precision way against the general one: ties (dyadic values
// with few bits), signs of zero, subnormals, the non-finite and the largest
// floats, then random bit patterns and values in the files' ranges.
TEST(DecimalText, TheFloatWayWritesTheSameBytes)
{
    const auto both = [](float value)
    {
        char a[max_fixed_chars], b[max_fixed_chars];
        EXPECT_EQ(std::string(a, write_fixed_float<1>(a, value)), std::string(b, write_fixed(b, value, 1)))
            << value;
        EXPECT_EQ(std::string(a, write_fixed_float<3>(a, value)), std::string(b, write_fixed(b, value, 3)))
            << value;
        EXPECT_EQ(std::string(a, write_fixed_float<4>(a, value)), std::string(b, write_fixed(b, value, 4)))
            << value;
        EXPECT_EQ(std::string(a, write_fixed_float<6>(a, value)), std::string(b, write_fixed(b, value, 6)))
            << value;
        return !::testing::Test::HasFailure();
    };
    for (float value : {0.f,
                        -0.f,
                        0.0005f,
                        0.0015f,
                        0.0025f,
                        -0.0005f,
                        0.125f,
                        2.5f,
                        0.05f,
                        0.00005f,
                        1e-45f,
                        -1e-45f,
                        1.17549435e-38f,
                        8796093022207.f,
                        8796093022208.f,
                        1e13f,
                        FLT_MAX,
                        -FLT_MAX,
                        std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN(),
                        8599.708f,
                        -5000.f,
                        4294967295.f})
        ASSERT_TRUE(both(value));
    std::mt19937 random(20261216);
    for (int i = 0; i < 200000; ++i)
    {
        const u32 bits = static_cast<u32>(random());
        ASSERT_TRUE(both(static_cast<float>(float_from_bits(bits))));
        // Dyadic values with few significant bits end in ties.
        ASSERT_TRUE(
            both(std::ldexp(static_cast<float>(bits % 4096) - 2048.f, static_cast<int>(bits % 32) - 24)));
        ASSERT_TRUE(both(static_cast<float>(static_cast<double>(bits) / 4294967296.0 * 24000.0 - 12000.0)));
    }
}
}  // namespace
