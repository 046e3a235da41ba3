#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "options/option_values.h"
#include "tests/support/temp_dir.h"
#include "window/window_options.h"

using irr::u32;

namespace
{
window_parse parse(std::vector<const char*> arguments, window_options& options, std::string& error)
{
    arguments.insert(arguments.begin(), "redeze");
    return parse_window_arguments(static_cast<int>(arguments.size()), arguments.data(), options, error);
}

TEST(WindowArguments, NoArgumentsAreTheInteractiveProgram)
{
    window_options o;
    std::string error;
    ASSERT_EQ(parse({}, o, error), window_parse::run);
    EXPECT_EQ(o.step_ms, 0u) << "the variable step";
    EXPECT_FALSE(o.autostart);
    EXPECT_EQ(o.autopilot, "");
    EXPECT_EQ(o.autopilot_parameters, "");
    EXPECT_EQ(o.archive, "");
    EXPECT_EQ(o.track, "");
    EXPECT_EQ(o.seed, 1u);
    EXPECT_EQ(o.telemetry, "telemetry_file.csv");
    EXPECT_EQ(o.trace, "");
    EXPECT_EQ(window_archive_path(o, "/nowhere/redeze", error), "sim.pk3") << "in the working folder";
}

TEST(WindowArguments, EveryOption)
{
    window_options o;
    std::string error;
    ASSERT_EQ(parse({"--step-ms", "16", "--autostart", "--autopilot=lib/x.so", "--autopilot-parameters",
                     "gain=2 speed=3", "--archive", "a.pk3", "--seed=0", "--telemetry", "t.csv", "--trace",
                     "tr.csv"},
                    o, error),
              window_parse::run)
        << error;
    EXPECT_EQ(o.step_ms, 16u);
    EXPECT_TRUE(o.autostart);
    EXPECT_EQ(o.autopilot, "lib/x.so");
    EXPECT_EQ(o.autopilot_parameters, "gain=2 speed=3");
    EXPECT_EQ(o.archive, "a.pk3");
    EXPECT_EQ(o.seed, 0u);
    EXPECT_EQ(o.telemetry, "t.csv");
    EXPECT_EQ(o.trace, "tr.csv");
    EXPECT_EQ(window_archive_path(o, "redeze", error), "a.pk3");
    ASSERT_EQ(parse({"--vary", "harsh"}, o, error), window_parse::run) << error;
    EXPECT_EQ(o.vary, "harsh");
    ASSERT_EQ(parse({"--vary-file", "v.json", "--step-ms", "16"}, o, error), window_parse::run) << error;
    EXPECT_EQ(o.vary_file, "v.json");

    const struct
    {
        std::vector<const char*> arguments;
        u32 step_ms, seed;
    } numbers[] = {
        {{"--step-ms=1"}, 1, 1},
        {{"--step-ms", "1000"}, 1000, 1},
        {{"--seed", "4294967295"}, 0, 4294967295u},
        {{"--seed", "007"}, 0, 7},
    };
    for (const auto& n : numbers)
    {
        ASSERT_EQ(parse(n.arguments, o, error), window_parse::run) << n.arguments[0] << ": " << error;
        EXPECT_EQ(o.step_ms, n.step_ms) << n.arguments[0];
        EXPECT_EQ(o.seed, n.seed) << n.arguments[0];
    }

    // The variable step takes every option but the trace.
    ASSERT_EQ(parse({"--autostart", "--autopilot", "x.so", "--seed", "5"}, o, error), window_parse::run);
    EXPECT_EQ(o.step_ms, 0u);

    EXPECT_EQ(parse({"--step-ms", "3", "--help"}, o, error), window_parse::help);
    EXPECT_EQ(parse({"-h"}, o, error), window_parse::help);
    EXPECT_EQ(parse({"--list-tracks"}, o, error), window_parse::list_tracks);
}

TEST(WindowArguments, BadArgumentsAreRejectedWithOneLineSayingWhy)
{
    const struct
    {
        std::vector<const char*> arguments;
        const char* reason;  // part of the message
    } cases[] = {
        {{"--step-ms"}, "needs a value"},
        {{"--step-ms", "0"}, "--step-ms"},
        {{"--step-ms", "1001"}, "--step-ms"},
        {{"--step-ms", "16.5"}, "--step-ms"},
        {{"--step-ms", "-16"}, "--step-ms"},
        {{"--step-ms", " 16"}, "--step-ms"},
        {{"--step-ms="}, "--step-ms"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "0x10"}, "--seed"},
        {{"--autostart=yes"}, "--autostart takes no value"},
        {{"--trace", "t.csv"}, "--trace needs --step-ms"},
        {{"--telemetry="}, "needs a file name"},
        {{"--autopilot", ""}, "needs a file name"},
        {{"--archive"}, "needs a value"},
        {{"--track="}, "needs a track name"},
        {{"--track", "fast", "--archive", "a.pk3"}, "either --track or --archive"},
        {{"--autopilot-parameters", "a=1"}, "needs --autopilot"},
        {{"--video", "v.mp4"}, "--video needs --replay"},
        {{"--fps", "30"}, "--fps needs --replay"},
        {{"--replay", "r", "--fps", "30"}, "--fps needs --video"},
        {{"--replay", "r", "--camera", "side"}, "--camera wants overview or onboard, not 'side'"},
        {{"--replay", "r", "--video", "v.mp4", "--fps", "241"}, "--fps wants"},
        {{"--replay", "r", "--autostart"}, "--autostart is not for --replay"},
        {{"--replay", "r", "--autopilot", "x.so"}, "--autopilot is not for --replay"},
        {{"--replay", "r", "--telemetry", "t.csv"}, "--telemetry is not for --replay"},
        {{"--replay", "r", "--trace", "t.csv"}, "--trace is not for --replay"},
        {{"--replay", "r", "--vary", "mild"}, "--vary is not for --replay"},
        {{"--replay", "r", "--vary-file", "v.json"}, "--vary-file is not for --replay"},
        {{"--replay", "r", "--step-ms", "16", "--record", "x"}, "--step-ms is not for --replay"},
        {{"--record", "r.replay"}, "--record needs --step-ms"},
        {{"--vary", "Mild"}, "--vary wants a preset (none, mild, race-day, harsh), not 'Mild'"},
        {{"--vary", "mild", "--vary-file=v.json"}, "either --vary or --vary-file"},
        {{"--frame-ms", "16"}, "unknown option '--frame-ms'"},
        {{"--laps", "3"}, "unknown option '--laps'"},
        {{"autostart"}, "unexpected argument 'autostart'"},
        {{"-s", "16"}, "unexpected argument '-s'"},
        // What is echoed stays on the one line.
        {{"a\nb"}, "unexpected argument 'a?b'"},
        {{"--x\r"}, "unknown option '--x?'"},
        {{"--step-ms", "1\n6"}, "not '1?6'"},
        {{"--seed=\t7"}, "not '?7'"},
    };
    for (const auto& c : cases)
    {
        window_options o;
        std::string error;
        EXPECT_EQ(parse(c.arguments, o, error), window_parse::error) << c.arguments[0];
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.arguments[0] << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(WindowArguments, AReplayAndItsVideo)
{
    window_options o;
    std::string error;
    ASSERT_EQ(parse({"--replay", "run.replay", "--track", "fast"}, o, error), window_parse::run) << error;
    EXPECT_EQ(o.replays, (std::vector<std::string>{"run.replay"}));
    EXPECT_EQ(o.video, "");
    EXPECT_FALSE(o.onboard_camera);
    ASSERT_EQ(
        parse({"--replay=run.csv", "--video", "out.mp4", "--camera", "onboard", "--fps", "25"}, o, error),
        window_parse::run)
        << error;
    EXPECT_EQ(o.video, "out.mp4");
    EXPECT_TRUE(o.onboard_camera);
    EXPECT_EQ(o.fps, 25u);
    ASSERT_EQ(parse({"--replay", "trace.csv", "--replay", "trace.car2.csv"}, o, error), window_parse::run)
        << error;
    EXPECT_EQ(o.replays, (std::vector<std::string>{"trace.csv", "trace.car2.csv"})) << "a race's cars";
    ASSERT_EQ(parse({"--step-ms", "16", "--record", "r.replay"}, o, error), window_parse::run) << error;
    EXPECT_EQ(o.record, "r.replay");
}

TEST(WindowArguments, ARaceRunsAtTheFixedStep)
{
    window_options o;
    std::string error;
    ASSERT_EQ(
        parse({"--car=", "--car", "lib.so:a=1", "--car-contact", "ghost", "--trace", "t.csv", "--seed", "3"},
              o, error),
        window_parse::run)
        << error;
    EXPECT_EQ(o.step_ms, window_race_step_ms);
    ASSERT_EQ(o.race.cars.size(), 2u);
    EXPECT_EQ(o.race.contact, car_contact_mode::ghost);
    const race_options race = window_race_options(o, "sim.pk3");
    ASSERT_EQ(race.cars.size(), 2u);
    EXPECT_TRUE(race.cars[0].window);
    EXPECT_FALSE(race.cars[1].window);
    EXPECT_EQ(race.cars[1].plugin, "lib.so");
    EXPECT_EQ(race.cars[1].seed, race_car_seed(3, 2));
    EXPECT_EQ(race.cars[1].trace, "t.car2.csv");
    EXPECT_EQ(race.cars[1].frame_ms, window_race_step_ms);
    ASSERT_EQ(parse({"--car=", "--step-ms", "20"}, o, error), window_parse::run) << error;
    EXPECT_EQ(o.step_ms, 20u);
    for (const std::vector<const char*>& bad : {std::vector<const char*>{"--car=", "--autopilot", "x.so"},
                                                {"--car-contact", "stop"},
                                                {"--car", ":a=1"},
                                                {"--car=", "--replay", "run.replay"}})
    {
        EXPECT_EQ(parse(bad, o, error), window_parse::error) << bad[0];
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(WindowArguments, TracksByNameBesideTheProgram)
{
    Ctemp_dir folder;
    std::filesystem::create_directories(folder.path() + "/tracks");
    folder.write("tracks/oval.pk3", "x");
    const std::string program = folder.path() + "/redeze";

    window_options o;
    std::string error;
    ASSERT_EQ(parse({"--track", "oval"}, o, error), window_parse::run);
    EXPECT_EQ(window_archive_path(o, program, error), folder.path() + "/tracks/oval.pk3");

    ASSERT_EQ(parse({"--track", "square"}, o, error), window_parse::run) << "known only when looked up";
    error.clear();
    EXPECT_EQ(window_archive_path(o, program, error), "");
    EXPECT_NE(error.find("no track 'square' (tracks: oval)"), std::string::npos) << error;
}

TEST(WindowArguments, TheRunnerReadsNumbersAlike)
{
    const struct
    {
        const char* text;
        bool count_ok;
        bool seed_ok;
    } cases[] = {
        {"16", true, true},           {"0", false, true},
        {"1000", true, true},         {"1001", false, true},
        {"", false, false},           {"+1", false, false},
        {"1e3", false, false},        {"4294967295", false, true},
        {"4294967296", false, false}, {"99999999999", false, false},
    };
    for (const auto& c : cases)
    {
        u32 value = 0;
        EXPECT_EQ(read_whole_number(c.text, 1, 1000, value), c.count_ok) << c.text;
        EXPECT_EQ(read_seed(c.text, value), c.seed_ok) << c.text;
    }
}
}  // namespace
