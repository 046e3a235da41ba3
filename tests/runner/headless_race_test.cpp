// redeze-headless with --car: the race through the built program.

#include "runner/headless_race.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace
{
program_result race(const Ctemp_dir& folder, const std::string& arguments)
{
    return run_program(folder, REDEZE_HEADLESS_PROGRAM, arguments);
}

std::string plugin(const std::string& name)
{
    return std::string(REDEZE_TEST_PLUGIN_DIR) + "/lib" + name + ".so";
}

bool one_line(const std::string& text)
{
    return std::count(text.begin(), text.end(), '\n') == 1;
}

TEST(HeadlessRace, ARaceOfOneCarWritesTheRunsBytes)
{
    Ctemp_dir folder;
    const program_result alone = race(folder, "--laps 2 --telemetry alone.csv --trace alone_trace.csv");
    ASSERT_EQ(alone.exit_code, 0) << alone.err;
    const program_result one = race(folder, "--laps 2 --car= --telemetry one.csv --trace one_trace.csv");
    ASSERT_EQ(one.exit_code, 0) << one.err;
    EXPECT_EQ(read_file_bytes(folder.path() + "/one.csv"), read_file_bytes(folder.path() + "/alone.csv"));
    EXPECT_EQ(read_file_bytes(folder.path() + "/one_trace.csv"),
              read_file_bytes(folder.path() + "/alone_trace.csv"));
    EXPECT_EQ(line_value(one.out, "frames"), line_value(alone.out, "frames"));
}

TEST(HeadlessRace, ThreeCarsWriteTheirFilesAndTheResults)
{
    Ctemp_dir folder;
    const program_result r =
        race(folder, "--laps 2 --seed 5 --car= --car \"" REDEZE_EXAMPLE_AUTOPILOT
                     ":top_speed=7000\" --car= --trace trace.csv --results results.json");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* file : {"telemetry_file.csv", "telemetry_file.car2.csv", "telemetry_file.car3.csv",
                             "trace.csv", "trace.car2.csv", "trace.car3.csv"})
        EXPECT_FALSE(read_file_bytes(folder.path() + "/" + file).empty()) << file;
    // Each car's laps on the console behind its name; the table in the order.
    EXPECT_NE(r.out.find("\ncar 2: #1 "), std::string::npos) << r.out;
    EXPECT_EQ(line_value(r.out, "cars"), "3");
    EXPECT_EQ(line_value(r.out, "race"), "2 laps");
    EXPECT_NE(r.out.find("pos  car  autopilot"), std::string::npos) << r.out;
    EXPECT_EQ(json_values(folder.path() + "/results.json",
                          "r['end'], r['race_laps'], [c['seed'] for c in r['cars']], "
                          "sorted(r['order']) == [1, 2, 3], [c['position'] for c in r['cars']] == "
                          "[r['order'].index(c['car']) + 1 for c in r['cars']], "
                          "all(c['finished'] and len(c['laps']) >= 1 for c in r['cars']), "
                          "r['cars'][r['order'][0] - 1]['gap_s'], r['cars'][1]['autopilot'].endswith("
                          "':top_speed=7000'), r['cars'][2]['trace']"),
              "completed 2 [5, 2654435774, 1013904247] True True True 0.0 True trace.car3.csv\n");
}

TEST(HeadlessRace, BadRaceArgumentsExitWith64BeforeAnyFile)
{
    const std::string nine = []
    {
        std::string cars;
        for (int i = 0; i < 9; ++i)
            cars += " --car=";
        return cars;
    }();
    const struct
    {
        std::string arguments;
        std::string says;
    } cases[] = {
        {nine, "at most 8 cars, not 9"},
        {"--car :steering_gain=1", "the built-in autopilot takes no parameters"},
        {"--car lib.so:oops", "'oops' is not a name=value pair"},
        {"--car lib.so:a=1,", "end with ','"},
        {"--car= --autopilot lib.so", "not --autopilot"},
        {"--car-contact ghost", "--car-contact needs"},
        {"--car= --car-contact bounce", "--car-contact wants solid, ghost or stop, not 'bounce'"},
    };
    for (const auto& c : cases)
    {
        Ctemp_dir folder;
        const program_result r = race(folder, c.arguments);
        EXPECT_EQ(r.exit_code, 64) << c.arguments;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.arguments << ": " << r.err;
        EXPECT_TRUE(one_line(r.err)) << r.err;
        EXPECT_FALSE(std::filesystem::exists(folder.path() + "/telemetry_file.csv")) << c.arguments;
    }
}

TEST(HeadlessRace, APlugInThatFailsForOneCarStopsTheRaceBeforeAnyFrame)
{
    for (const char* fault : {"faulty_plugin_factory_throws", "faulty_plugin_parameters"})
    {
        Ctemp_dir folder;
        // Files of an earlier run stay as they were: nothing is opened
        // before every car has been tried.
        folder.write("telemetry_file.csv", "an earlier run\n");
        const program_result r = race(folder, std::string("--car= --car \"") + plugin(fault) +
                                                  ":top_speed=1\" --trace trace.txt --results results.json");
        EXPECT_EQ(r.exit_code, 1) << fault;
        EXPECT_NE(r.err.find("car 2 ("), std::string::npos) << r.err;
        EXPECT_TRUE(one_line(r.err)) << r.err;
        EXPECT_EQ(read_file_bytes(folder.path() + "/telemetry_file.csv"), "an earlier run\n") << fault;
        EXPECT_FALSE(std::filesystem::exists(folder.path() + "/telemetry_file.car2.csv")) << fault;
        EXPECT_FALSE(std::filesystem::exists(folder.path() + "/trace.txt")) << fault;
        EXPECT_FALSE(std::filesystem::exists(folder.path() + "/results.json"));
    }
}

TEST(HeadlessRace, APlugInThatThrowsMidRaceEndsItNamingTheCarWithTheResultsWhole)
{
    Ctemp_dir folder;
    const program_result r =
        race(folder, "--laps 2 --car= --car= --car \"" + plugin("faulty_plugin_compute_throws") +
                         "\" --results results.json");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("car 3 ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("wheel fell off at 160 ms"), std::string::npos) << r.err;
    EXPECT_TRUE(one_line(r.err)) << r.err;
    EXPECT_EQ(
        json_values(folder.path() + "/results.json", "r['end'], r['end_car'], r['frames'], len(r['cars'])"),
        "error 3 10 3\n");
    // Every car's telemetry is complete up to the failed frame.
    const std::string telemetry = read_file_bytes(folder.path() + "/telemetry_file.car2.csv");
    EXPECT_EQ(std::count(telemetry.begin(), telemetry.end(), '\n'), 10);
}

TEST(HeadlessRace, StopEndsTheRaceAtTheFirstCarContactWithExit3)
{
    Ctemp_dir folder;
    std::string cars;
    for (int i = 0; i < 8; ++i)
        cars += " --car=";
    const program_result r = race(folder, "--laps 3 --car-contact stop --results results.json" + cars);
    EXPECT_EQ(r.exit_code, 3) << r.err;
    EXPECT_NE(r.err.find("car contact at "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(--car-contact stop)"), std::string::npos) << r.err;
    EXPECT_EQ(json_values(folder.path() + "/results.json", "r['end'], len(r['car_contact_episodes'])"),
              "car_contact 1\n");
}

TEST(HeadlessRace, TheGridIsListedAndAGridThatDoesNotFitIsRefused)
{
    Ctemp_dir folder;
    // A listing writes no file, and leaves the files it names alone.
    folder.write("earlier.bin", "an earlier run\n");
    const program_result listed =
        race(folder, "--list-grid --track narrows --car= --car= --record earlier.bin --trace trace.txt");
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(listed.out.substr(0, 48), "car x_mm z_mm heading_deg\n1 8600.0 -5000.0 0.00\n");
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 3) << listed.out;
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/telemetry_file.csv"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/trace.txt"));
    EXPECT_EQ(read_file_bytes(folder.path() + "/earlier.bin"), "an earlier run\n");

    // A centre line that runs on straight behind the start, through the
    // wall at the end of the straight.
    const std::string pak = folder.path() + "/pak";
    std::filesystem::copy(std::string(REDEZE_BUILD_DIR) + "/pk3", pak);
    folder.write("pak/centre_line.txt",
                 "redeze-centre-line 1\nname straight\nhalf_width_mm 800\npoints 5\n8600 -5000\n1000 -5000\n"
                 "1000 -1500\n12500 -1500\n12500 -5000\nend\n");
    std::string cars;
    for (int i = 0; i < 8; ++i)
        cars += " --car=";
    const program_result refused = race(folder, "--archive pak" + cars);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("the grid does not fit the track: car "), std::string::npos) << refused.err;
    EXPECT_TRUE(one_line(refused.err)) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/telemetry_file.csv"));
    const program_result listing = race(folder, "--archive pak --list-grid");
    EXPECT_EQ(listing.exit_code, 1);
    EXPECT_NE(listing.err.find("the grid does not fit"), std::string::npos) << listing.err;
}
}  // namespace
