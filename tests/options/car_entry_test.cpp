#include "options/car_entry.h"

#include <gtest/gtest.h>

namespace
{
TEST(CarEntry, LibraryThenItsParameters)
{
    const struct
    {
        const char* text;
        const char* library;
        const char* parameters;
    } good[] = {
        {"", "", ""},
        {":", "", ""},
        {"lib.so", "lib.so", ""},
        {"./lib.so:top_speed=7000", "./lib.so", "top_speed=7000"},
        {"lib.so:a=1,b_2=x:y", "lib.so", "a=1,b_2=x:y"},
        {"C:\\cars\\fast.dll:a=1", "C:\\cars\\fast.dll", "a=1"},
        {"C:/cars/fast.dll", "C:/cars/fast.dll", ""},
        {"lib.so:", "lib.so", ""},
    };
    for (const auto& c : good)
    {
        car_entry car;
        std::string error;
        ASSERT_TRUE(read_car_entry(c.text, car, error)) << c.text << ": " << error;
        EXPECT_EQ(car.library, c.library) << c.text;
        EXPECT_EQ(car.parameters, c.parameters) << c.text;
    }
    for (const char* bad :
         {":a=1", "lib.so:a", "lib.so:=1", "lib.so:a=1,,b=2", "lib.so:a=1,", "lib.so:a b=1"})
    {
        car_entry car;
        car.library = "kept";
        std::string error;
        EXPECT_FALSE(read_car_entry(bad, car, error)) << bad;
        EXPECT_EQ(car.library, "kept");
        EXPECT_NE(error.find("--car '"), std::string::npos) << error;
    }
}

TEST(CarEntry, EachCarOfTheCommandLineGetsItsSeedFilesAndAutopilot)
{
    race_command_line race;
    race.cars = {{"", ""}, {"lib.so", "a=1"}};
    race.contact = car_contact_mode::ghost;
    driving_options driving;
    driving.seed = 9;
    driving.trace = "out/trace.csv";
    driving.record = "run.replay";
    const race_options options = race_options_for(race, driving, "sim.pk3", 20, 3);
    ASSERT_EQ(options.cars.size(), 2u);
    EXPECT_EQ(options.contact, car_contact_mode::ghost);
    EXPECT_EQ(options.laps, 3u);
    EXPECT_EQ(options.cars[0].driver, session_driver::basic);
    EXPECT_EQ(options.cars[0].seed, 9u);
    EXPECT_EQ(options.cars[0].telemetry, "telemetry_file.csv");
    EXPECT_EQ(options.cars[1].driver, session_driver::plugin);
    EXPECT_EQ(options.cars[1].plugin, "lib.so");
    EXPECT_EQ(options.cars[1].plugin_parameters, "a=1");
    EXPECT_EQ(options.cars[1].seed, race_car_seed(9, 2));
    EXPECT_EQ(options.cars[1].trace, "out/trace.car2.csv");
    EXPECT_EQ(options.cars[0].replay, "run.replay");
    EXPECT_EQ(options.cars[1].replay, "run.car2.replay");
    EXPECT_EQ(options.cars[1].frame_ms, 20u);
    EXPECT_EQ(car_entry_name(race.cars[0]), "basic");
    EXPECT_EQ(car_entry_name(race.cars[1]), "lib.so:a=1");
}
}  // namespace
