#include <gtest/gtest.h>

#include <clocale>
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
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(line.find(','), std::string::npos) << line;
    EXPECT_NE(line.find("1.500000"), std::string::npos) << line;
}
}  // namespace
