#include "vehicle_tool/vehicle_tool_options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
vehicle_tool_parse parse(const std::string& line, vehicle_tool_options& options, std::string& error)
{
    std::vector<std::string> words{"redeze-vehicle"};
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    return parse_vehicle_tool_arguments(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(VehicleToolOptions, ReadsEachCommandsFilesAndOptions)
{
    vehicle_tool_options o;
    std::string error;
    ASSERT_EQ(parse("fit log.csv --start model-car -o fit.json --hold-out 0.25 --mass=2.5 --name mine "
                    "--max-delay 0.1",
                    o, error),
              vehicle_tool_parse::run)
        << error;
    EXPECT_EQ(o.what, vehicle_tool_options::command::fit);
    EXPECT_EQ(o.file, "log.csv");
    EXPECT_EQ(o.vehicle, "model-car");
    EXPECT_EQ(o.output, "fit.json");
    EXPECT_EQ(o.hold_out, 0.25);
    EXPECT_EQ(o.mass_kg, 2.5);
    EXPECT_EQ(o.name, "mine");
    EXPECT_EQ(o.max_delay_s, 0.1);

    ASSERT_EQ(parse("compare -o p.png log.csv fit.json", o, error), vehicle_tool_parse::run) << error;
    EXPECT_EQ(o.file, "log.csv");
    EXPECT_EQ(o.vehicle, "fit.json");
    EXPECT_EQ(o.output, "p.png");
    ASSERT_EQ(parse("simulate racer-1-10 commands.csv --output log.csv", o, error), vehicle_tool_parse::run);
    EXPECT_EQ(o.vehicle, "racer-1-10");
    EXPECT_EQ(o.file, "commands.csv");
    ASSERT_EQ(parse("check car.json", o, error), vehicle_tool_parse::run);
    EXPECT_EQ(o.file, "car.json");
    EXPECT_EQ(parse("list", o, error), vehicle_tool_parse::run);
    EXPECT_EQ(parse("format", o, error), vehicle_tool_parse::run);
    EXPECT_EQ(parse("--help", o, error), vehicle_tool_parse::help);
    EXPECT_EQ(parse("fit --help", o, error), vehicle_tool_parse::help);
    EXPECT_EQ(parse("--version", o, error), vehicle_tool_parse::version);
    EXPECT_EQ(parse("list --version", o, error), vehicle_tool_parse::version);
}

TEST(VehicleToolOptions, RefusesBadCommandLinesWithOneLine)
{
    const struct
    {
        const char* line;
        const char* error;
    } cases[] = {
        {"", "a command is needed: check, list, format, fit, compare or simulate"},
        {"drive", "unknown command 'drive'"},
        {"check", "check needs a vehicle file"},
        {"check a.json b.json", "unexpected argument 'b.json': check takes a vehicle file"},
        {"list extra", "unexpected argument 'extra': list takes nothing"},
        {"fit log.csv -o fit.json", "fit needs the vehicle to start from: --start VEHICLE"},
        {"fit log.csv --start model-car", "fit needs the fitted vehicle's file: -o FIT.json"},
        {"fit log.csv --start model-car -o f.json --hold-out 0.95",
         "--hold-out wants a share of the log from 0.05"},
        {"fit log.csv --start model-car -o f.json --mass -1", "--mass wants kilograms from 0.001 to 10000"},
        {"fit log.csv --start model-car -o f.json --mass 1,5", "--mass wants kilograms from 0.001 to 10000"},
        // Lighter than a vehicle file's mass: the fitted file would be refused.
        {"fit log.csv --start model-car -o f.json --mass 0.0005", "--mass wants kilograms from 0.001"},
        {"fit log.csv --start model-car -o f.json --max-delay nan", "--max-delay wants seconds from 0 to 1"},
        {"fit log.csv --start model-car -o f.json --name My_Car",
         "--name wants a vehicle name: 1 to 64 of a-z"},
        {"compare log.csv -o p.png", "compare needs a log and a vehicle"},
        {"compare log.csv car.json", "compare needs the picture: -o PLOT.png"},
        {"simulate car.json", "simulate needs a vehicle and a commands file"},
        {"check car.json --start model-car", "unknown option '--start'"},
        {"compare log.csv car.json -o p.png --mass 2", "unknown option '--mass'"},
    };
    for (const auto& c : cases)
    {
        vehicle_tool_options o;
        std::string error;
        EXPECT_EQ(parse(c.line, o, error), vehicle_tool_parse::error) << c.line;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.line << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.line;
    }
}
}  // namespace
