/*
 * Checks the bytes of format_telemetry_line in two ways: against strings written out by hand, and
 * against printf_line, a second formatter built on snprintf that is given the same random values.
 * Both expectations carry the units, such as speed divided by 1000 and left by 10, so a change of
 * unit or field order has to be made in the strings and in printf_line together.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "app/telemetry_line.h"

namespace
{
telemetry_values example()
{
    telemetry_values v{};
    v.laps = 1;
    v.time_ms = 61234;
    v.speed = 1500.f;
    v.throttle_command = 0.5f;
    v.left = 450.f;
    v.right = 450.f;
    return v;
}

TEST(TelemetryLine, ExactBytes)
{
    EXPECT_EQ(
        std::string(format_telemetry_line(example()).c_str()),
        "1;61234;1.500000;0.000000;0.000000;0.500000;0.000000;45.000000;45.000000;0.000000;0.000000;\r\n");
}

TEST(TelemetryLine, SignsUnitsAndNegativeZero)
{
    // With yaw_rate -0.5 and speed 2000 the fifth field is -0.5 * 2000 / 1000 = -1.000000, and
    // 1234.5 / 10 prints as 123.449997 because the float nearest to 123.45 lies just below it.
    telemetry_values v{};
    v.speed = 2000.f;
    v.acceleration = -250.f;
    v.yaw_rate = -0.5f;
    v.throttle_command = -0.25f;
    v.steering_command = -0.f;
    v.front = 1234.5f;
    v.top = -3.f;
    v.time_ms = 4294967295u;
    EXPECT_EQ(std::string(format_telemetry_line(v).c_str()),
              "0;4294967295;2.000000;-0.250000;-1.000000;-0.250000;-0.000000;0.000000;0.000000;123.449997;"
              "-0.300000;\r\n");
}

TEST(TelemetryLine, DecimalPointWhateverTheLocale)
{
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    const std::string line = format_telemetry_line(example()).c_str();
    // Put back before the checks, since setlocale acts on the whole process and later tests would
    // inherit the comma.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(line.find(','), std::string::npos) << line;
    EXPECT_NE(line.find("1.500000"), std::string::npos) << line;
}

// The line as printf wrote it before: every field with "%0.6f" of the
// widened float, or "%u".
std::string printf_line(const telemetry_values& v)
{
    std::string line;
    // The longest text is that of -FLT_MAX: sign, 39 digits, point, 6 decimals, semicolon and
    // terminator make 49 bytes.
    char field[64];
    for (irr::u32 value : {v.laps, v.time_ms})
    {
        std::snprintf(field, sizeof field, "%u;", static_cast<unsigned>(value));
        line += field;
    }
    const irr::f32 fields[] = {v.speed / 1000.f,   v.acceleration / 1000.f, (v.yaw_rate * v.speed) / 1000.f,
                               v.throttle_command, v.steering_command,      v.left / 10.f,
                               v.right / 10.f,     v.front / 10.f,          v.top / 10.f};
    for (irr::f32 value : fields)
    {
        std::snprintf(field, sizeof field, "%0.6f;", static_cast<double>(value));
        line += field;
    }
    return line + "\r\n";
}

// Readings of every size and sign, and the odd NaN, infinity or subnormal
// that a broken model might feed in.
TEST(TelemetryLine, SameBytesAsPrintfForRandomValues)
{
    std::mt19937 random(7);
    auto reading = [&random]() -> irr::f32
    {
        const irr::u32 bits = random();
        const irr::f32 special[] = {NAN, -NAN, INFINITY, -INFINITY, -0.f, -1e-40f, 1e-9f, -1e-9f};
        // The same draw picks the entry: 49 leaves 1 modulo 16, and 49 / 16 % 8 = 3 selects
        // -INFINITY.
        if (bits % 16 == 1)
            return special[bits / 16 % 8];
        if (bits % 16 == 0)
        {
            irr::f32 any;
            std::memcpy(&any, &bits, sizeof any);
            return any;
        }
        // The draw, read as signed, becomes a fraction from -1 to 1 and is scaled by 2^-12 up to
        // 2^17. For 1073741826 the fraction is 0.5 and the exponent 6 - 12 = -6, giving 0.0078125.
        return std::ldexp(static_cast<irr::f32>(static_cast<irr::s32>(bits)) / 2147483648.f,
                          static_cast<int>(bits % 30) - 12);
    };
    for (int i = 0; i < 20000; ++i)
    {
        telemetry_values v{};
        v.laps = random() % 100;
        v.time_ms = random();
        irr::f32* const readings[] = {
            &v.speed, &v.acceleration, &v.yaw_rate, &v.throttle_command, &v.steering_command, &v.left,
            &v.right, &v.front,        &v.top};
        for (irr::f32* r : readings)
            *r = reading();
        // The product of two NaNs takes the sign of whichever operand the
        // compiler puts first, which may differ between the two formatters.
        if (std::isnan(v.yaw_rate) && std::isnan(v.speed))
            v.yaw_rate = 0.5f;
        const irr::core::stringc line = format_telemetry_line(v);
        ASSERT_EQ(std::string(line.c_str(), line.size()), printf_line(v));
    }
}
}  // namespace
