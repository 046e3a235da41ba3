#include "fit/vehicle_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"

namespace
{
// n rows of a CSV log at 100 Hz: the car speeds up to 2 m/s, turning.
std::string csv_log(int n, const std::string& header = "time_s,steering,throttle,speed_mps,yaw_rate_rps")
{
    std::string text = header + "\n";
    char line[200];
    for (int k = 0; k < n; ++k)
    {
        std::snprintf(line, sizeof line, "%.2f,%.3f,%.3f,%.4f,%.4f\n", k * 0.01, 0.5, 0.4, 2.0 * k / n,
                      0.1 * k / n);
        text += line;
    }
    return text;
}

// n telemetry lines of 16 ms frames, each with its own commands.
std::string telemetry_log(int n)
{
    std::string text;
    char line[300];
    for (int k = 1; k <= n; ++k)
    {
        const double speed = 1.5;
        std::snprintf(line, sizeof line, "0;%d;%.6f;0.000000;%.6f;%.6f;%.6f;100.0;100.0;100.0;0.000000;\r\n",
                      16 * k, speed, 0.3 * speed, 0.001 * k, -0.002 * k);
        text += line;
    }
    return text;
}

TEST(VehicleLog, ReadsACsvLogInAnyColumnOrderAndPassesOverOthers)
{
    // Blanks around the fields, as a hand-written file may have them.
    std::string text = "battery_v, yaw_rate_rps, speed_mps, x_m, throttle, y_m, steering, time_s\r\n";
    for (int k = 0; k < 600; ++k)
        text += "7.4," + std::to_string(0.01 * k) + ", 1.5 ," + std::to_string(k) + ",0.25,-2,\t-0.5," +
                std::to_string(k * 0.01) + "\r\n";
    vehicle_log log;
    std::string error;
    ASSERT_TRUE(read_vehicle_log(text, log, error)) << error;
    EXPECT_FALSE(log.telemetry);
    EXPECT_TRUE(log.has_position);
    EXPECT_FALSE(log.has_heading);
    EXPECT_FALSE(log.has_lateral_acceleration);
    ASSERT_EQ(log.rows.size(), 600u);
    EXPECT_EQ(log.rows[3].time_s, 0.03);
    EXPECT_EQ(log.rows[3].steering, -0.5);
    EXPECT_EQ(log.rows[3].throttle, 0.25);
    EXPECT_EQ(log.rows[3].yaw_rate_rps, 0.03);
    EXPECT_EQ(log.rows[3].x_m, 3);
    EXPECT_EQ(log.rows[3].y_m, -2);
    EXPECT_NEAR(log.period_s(), 0.01, 1e-12);
}

// The telemetry's line k holds the commands that moved the car up to its
// time: the log's row k takes those of line k + 1, the yaw rate is the
// lateral acceleration over the speed.
TEST(VehicleLog, ReadsTheSimulatorsTelemetryWithTheCommandsThatActAfterEachLine)
{
    vehicle_log log;
    std::string error;
    ASSERT_TRUE(read_vehicle_log(telemetry_log(400), log, error)) << error;
    EXPECT_TRUE(log.telemetry);
    EXPECT_TRUE(log.has_lateral_acceleration);
    ASSERT_EQ(log.rows.size(), 399u) << "the last line's commands act after the log ends";
    EXPECT_EQ(log.rows[0].time_s, 0.016);
    EXPECT_EQ(log.rows[0].speed_mps, 1.5);
    EXPECT_NEAR(log.rows[0].yaw_rate_rps, 0.3, 1e-12);
    EXPECT_EQ(log.rows[0].throttle, 0.002);
    EXPECT_EQ(log.rows[0].steering, -0.004);
    EXPECT_EQ(log.rows[9].throttle, 0.011);
}

std::string edited_row(std::string text, const std::string& from, const std::string& to)
{
    return text.replace(text.find(from), from.size(), to);
}

TEST(VehicleLog, RefusesEachFaultWithOneLine)
{
    const std::string good = csv_log(600);
    std::string standing = csv_log(600);
    for (std::size_t at = standing.find('\n'); at != std::string::npos; at = standing.find('\n', at + 1))
        if (at + 1 < standing.size())
        {
            // The fourth field of every row: the speed, made 0.
            std::size_t field = at + 1;
            for (int k = 0; k < 3; ++k)
                field = standing.find(',', field) + 1;
            standing.replace(field, standing.find(',', field) - field, "0.0000");
        }
    std::string backwards = good;
    backwards.replace(backwards.find("\n0.10,"), 6, "\n0.08,");
    std::string not_a_number = good;
    not_a_number.replace(not_a_number.find("\n0.20,0.500"), 11, "\n0.20,nan");
    std::string short_row = good;
    short_row.replace(short_row.find("\n0.30,0.500,0.400,"), 18, "\n0.30,0.500,");
    const struct
    {
        const char* what;
        std::string text;
        const char* fault;
    } cases[] = {
        {"empty", "", "the log is empty"},
        {"too few rows", csv_log(50),
         "the log has 50 rows over 0.49 s: a fit needs at least 100 rows over 5 s"},
        {"too short", csv_log(300), "the log has 300 rows over 2.99 s"},
        {"a car that never moves", standing, "the car never moves"},
        {"time that goes back", backwards, "line 12: the time 0.08 s is not after the previous row's 0.09 s"},
        {"a missing column", csv_log(600, "time_s,steering,throttle,speed_mps,yaw_rate"),
         "line 1: the header has no column yaw_rate_rps"},
        {"a column twice", csv_log(600, "time_s,steering,throttle,speed_mps,yaw_rate_rps,time_s"),
         "line 1: the column time_s is there twice"},
        {"y without x", csv_log(600, "time_s,steering,throttle,speed_mps,yaw_rate_rps,y_m"),
         "y_m without x_m"},
        {"not a number", not_a_number, "line 22: steering 'nan' is not a number"},
        {"a short row", short_row, "line 32: 4 fields where the header has 5"},
        {"a command far out of range", edited_row(good, "\n0.40,0.500", "\n0.40,12"),
         "line 42: steering 12 is out of range (-10 to 10)"},
        // Each row within its bounds, but the rows span more time than a
        // replay may integrate.
        {"a log of hours", edited_row(good, "\n5.99,", "\n10000.01,"),
         "line 601: the time 10000.01 s is more than 10000 s after the first row's 0 s, a log's longest"},
        {"a telemetry line cut short", "0;16;1.0;0.0;0.0;0.1;0.1;1;1;1;\n",
         "line 1: a telemetry line has eleven fields"},
        {"a telemetry file cut mid-line", telemetry_log(120) + "0;1936;1.5;0.0;0.45;0.121;-0.24",
         "line 121: a telemetry line has eleven fields, each ended by ';' (this one is cut short: the file "
         "ends after '-0.24')"},
        {"telemetry with a word", telemetry_log(10) + "0;999;fast;0;0;0;0;0;0;0;0;\n",
         "line 11: field 3 'fast' is not a number"},
    };
    for (const auto& c : cases)
    {
        vehicle_log log;
        std::string error;
        EXPECT_FALSE(read_vehicle_log(c.text, log, error)) << c.what;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    }
}

// Commands to drive a vehicle with: any spacing of rows, but no more time
// from the first to the last than a log may cover (two rows a billion
// seconds apart asked for 10^11 sub-steps, more than an int counts).
TEST(VehicleLog, RefusesCommandsOverTooLongATime)
{
    const struct
    {
        const char* text;
        const char* fault;  // empty: read
    } cases[] = {
        {"time_s,steering,throttle\n0,0,0.5\n10000,0,0.5\n", ""},
        {"time_s,steering,throttle\n0,0,0.5\n1e9,0,0.5\n",
         "line 3: the time 1000000000 s is more than 10000 s after the first row's 0 s, a log's longest"},
        {"time_s,steering,throttle\n-5000,0,0.5\n5000.5,0,0.5\n", "line 3: the time 5000.5 s is more than"},
    };
    for (const auto& c : cases)
    {
        vehicle_log log;
        std::string error;
        EXPECT_EQ(read_command_log(c.text, log, error), *c.fault == 0) << c.text << ": " << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.text << ": " << error;
    }
}

TEST(VehicleLog, FilesAreNamedInTheirErrors)
{
    Ctemp_dir folder;
    vehicle_log log;
    std::string error;
    EXPECT_FALSE(read_vehicle_log_file(folder.path() + "/none.csv", log, error));
    EXPECT_EQ(error, folder.path() + "/none.csv: no such file");
    const std::string path = folder.write("short.csv", csv_log(20));
    EXPECT_FALSE(read_vehicle_log_file(path, log, error));
    EXPECT_EQ(error.rfind(path + ": the log has 20 rows", 0), 0u) << error;
    EXPECT_TRUE(read_vehicle_log_file(folder.write("good.csv", csv_log(600)), log, error)) << error;
}
}  // namespace
