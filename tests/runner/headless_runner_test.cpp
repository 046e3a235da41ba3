#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "design/Ctrack_design.h"
#include "record/trace_line.h"
#include "runner/headless_options.h"
#include "runner/headless_summary.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

using irr::f32;
using irr::u32;

namespace
{
// ---------------------------------------------------------------------------
// Arguments, limits and texts, without running anything.

headless_parse parse(std::vector<const char*> arguments, headless_options& options, std::string& error)
{
    arguments.insert(arguments.begin(), "redeze-headless");
    return parse_headless_arguments(static_cast<int>(arguments.size()), arguments.data(), options, error);
}

TEST(HeadlessArguments, DefaultsAndEveryOption)
{
    headless_options o;
    std::string error;
    ASSERT_EQ(parse({}, o, error), headless_parse::run);
    EXPECT_EQ(o.laps, headless_default_laps);
    EXPECT_EQ(o.seconds, 0);
    EXPECT_EQ(o.frame_ms, 16u);
    EXPECT_EQ(o.telemetry, "telemetry_file.csv");
    EXPECT_EQ(o.trace, "");
    EXPECT_EQ(o.autopilot, "");
    EXPECT_EQ(o.archive, "");
    EXPECT_EQ(o.seed, 1u);
    EXPECT_EQ(o.autopilot_parameters, "");

    ASSERT_EQ(parse({"--laps", "3", "--seconds=90.5", "--frame-ms", "5", "--telemetry", "t.csv",
                     "--trace=tr.csv", "--autopilot", "lib/x.so", "--archive", "a.pk3", "--seed", "0",
                     "--autopilot-parameters", "gain=2 speed=3"},
                    o, error),
              headless_parse::run)
        << error;
    EXPECT_EQ(o.laps, 3u);
    EXPECT_EQ(o.seconds, 90.5);
    EXPECT_EQ(o.frame_ms, 5u);
    EXPECT_EQ(o.telemetry, "t.csv");
    EXPECT_EQ(o.trace, "tr.csv");
    EXPECT_EQ(o.autopilot, "lib/x.so");
    EXPECT_EQ(o.archive, "a.pk3");
    EXPECT_EQ(o.seed, 0u);
    EXPECT_EQ(o.autopilot_parameters, "gain=2 speed=3");
    EXPECT_EQ(o.vary, "");
    EXPECT_EQ(o.vary_file, "");
    ASSERT_EQ(parse({"--vary", "race-day"}, o, error), headless_parse::run);
    EXPECT_EQ(o.vary, "race-day");
    ASSERT_EQ(parse({"--vary-file=v.json"}, o, error), headless_parse::run);
    EXPECT_EQ(o.vary_file, "v.json");
    ASSERT_EQ(parse({"--seed=4294967295"}, o, error), headless_parse::run);
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_FALSE(o.isolate);
    EXPECT_EQ(o.frame_timeout_s, 10);
    ASSERT_EQ(parse({"--autopilot", "x.so", "--isolate", "--frame-timeout=2.5"}, o, error),
              headless_parse::run)
        << error;
    EXPECT_TRUE(o.isolate);
    EXPECT_EQ(o.frame_timeout_s, 2.5);
    EXPECT_TRUE(session_options_for(o, "a.pk3", 16).isolate);
    EXPECT_EQ(session_options_for(o, "a.pk3", 16).frame_timeout_s, 2.5);

    // A time alone asks for no laps.
    ASSERT_EQ(parse({"--seconds", "2"}, o, error), headless_parse::run);
    EXPECT_EQ(o.laps, 0u);

    EXPECT_EQ(parse({"--laps", "3", "--help"}, o, error), headless_parse::help);
    EXPECT_EQ(parse({"-h"}, o, error), headless_parse::help);
}

TEST(HeadlessArguments, BadArgumentsAreRejectedWithTheReason)
{
    const struct
    {
        std::vector<const char*> arguments;
        const char* reason;  // part of the message
    } cases[] = {
        {{"--laps"}, "needs a value"},
        {{"--laps", "0"}, "--laps"},
        {{"--laps", "-2"}, "--laps"},
        {{"--laps", "3x"}, "--laps"},
        {{"--laps", "1001"}, "--laps"},
        {{"--laps", "3\nx"}, "not '3?x'"},  // echoed on one line
        {{"--laps="}, "--laps"},
        {{"--seconds", "0"}, "--seconds"},
        {{"--seconds", "nan"}, "--seconds"},
        {{"--seconds", "1e3"}, "--seconds"},
        {{"--seconds", "5000000"}, "--seconds"},
        {{"--seconds", "0.01"}, "shorter than one frame"},
        {{"--frame-ms", "0"}, "--frame-ms"},
        {{"--frame-ms", "16.5"}, "--frame-ms"},
        {{"--frame-ms", "1001"}, "--frame-ms"},
        {{"--telemetry="}, "needs a file name"},
        {{"--trace"}, "needs a value"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "0x10"}, "--seed"},
        {{"--seed", "12345678901"}, "--seed"},
        {{"--seed="}, "--seed"},
        {{"--autopilot-parameters", "a=1"}, "needs --autopilot"},
        {{"--track", "fast", "--archive", "a.pk3"}, "either --track or --archive"},
        {{"--track="}, "needs a track name"},
        {{"--on-contact", "bounce"}, "--on-contact wants continue or stop"},
        {{"--lap-timeout", "-1"}, "--lap-timeout"},
        {{"--lap-timeout", "abc"}, "--lap-timeout"},
        {{"--lap-timeout", "4000001"},
         "--lap-timeout wants a positive number of simulated seconds up to 4000000"},
        {{"--frame-timeout", "5", "--autopilot", "x.so"}, "--frame-timeout needs --isolate"},
        {{"--isolate"}, "--isolate runs a plug-in in a process of its own: it needs --autopilot LIB"},
        {{"--isolate", "--car=", "--car="}, "--isolate runs a plug-in in a process of its own"},
        {{"--isolate", "--autopilot", "x.so", "--frame-timeout", "0"},
         "--frame-timeout wants a positive number of seconds up to 3600, not '0'"},
        {{"--isolate", "--autopilot", "x.so", "--frame-timeout", "3601"}, "--frame-timeout wants"},
        {{"--isolate", "--autopilot", "x.so", "--frame-timeout", "1e1"}, "--frame-timeout wants"},
        {{"--results"}, "needs a value"},
        {{"--vary", "dusty"}, "--vary wants a preset (none, mild, race-day, harsh), not 'dusty'"},
        {{"--vary="}, "--vary wants a preset"},
        {{"--vary-file="}, "--vary-file needs a file name"},
        {{"--vary", "mild", "--vary-file", "v.json"}, "either --vary or --vary-file"},
        {{"--speed", "3"}, "unknown option '--speed'"},
        {{"laps"}, "unexpected argument 'laps'"},
        {{"-l", "3"}, "unexpected argument '-l'"},
    };
    for (const auto& c : cases)
    {
        headless_options o;
        std::string error;
        EXPECT_EQ(parse(c.arguments, o, error), headless_parse::error) << c.arguments[0];
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.arguments[0] << ": " << error;
    }
}

TEST(HeadlessArguments, TimeAllowedForTheRun)
{
    headless_options o;
    o.laps = 3;
    EXPECT_EQ(headless_time_limit_ms(o), 3u * 10 * 60 * 1000);
    o.seconds = 2.5;  // with laps: the time they are allowed
    EXPECT_EQ(headless_time_limit_ms(o), 2500u);
    o.laps = 0;
    o.seconds = 0.0105;
    EXPECT_EQ(headless_time_limit_ms(o), 10u);
}

TEST(HeadlessArguments, ArchiveExplicitByTrackBesideTheProgramOrInTheWorkingFolder)
{
    Ctemp_dir folder;
    headless_options o;
    std::string error;
    const std::string program = folder.path() + "/redeze-headless";
    EXPECT_EQ(headless_archive_path(o, program, error), "sim.pk3");
    EXPECT_EQ(headless_archive_path(o, "redeze-headless", error), "sim.pk3");
    folder.write("sim.pk3", "PK");
    EXPECT_EQ(std::filesystem::path(headless_archive_path(o, program, error)),
              std::filesystem::path(folder.path()) / "sim.pk3");
    o.archive = "other.pk3";
    EXPECT_EQ(headless_archive_path(o, program, error), "other.pk3");

    o.archive.clear();
    o.track = "fast";
    std::filesystem::create_directory(folder.path() + "/tracks");
    folder.write("tracks/fast.pk3", "PK");
    EXPECT_EQ(std::filesystem::path(headless_archive_path(o, program, error)),
              std::filesystem::path(folder.path()) / "tracks" / "fast.pk3");
    o.track = "slow";
    EXPECT_EQ(headless_archive_path(o, program, error), "");
    EXPECT_EQ(error, "no track 'slow' (tracks: fast)");
}

session_lap lap(f32 time_s, bool valid, u32 contacts = 0, double progress_mm = 22700)
{
    session_lap l;
    l.time_s = time_s;
    l.valid = valid;
    l.contacts = contacts;
    l.progress_mm = progress_mm;
    return l;
}

TEST(HeadlessSummary, LapFiguresValidityTimesAndSpeedUp)
{
    headless_summary s;
    s.frames = 1573;
    s.frame_ms = 16;
    s.seed = 4294967295u;
    s.laps = {lap(4.768f, true), lap(4.704f, false, 2), lap(4.72f, true)};
    s.wall_contacts = 2;
    s.judged_by_progress = true;
    s.simulated_seconds = 25.168;
    s.wall_seconds = 0.1;
    EXPECT_EQ(format_headless_summary(s),
              "frames: 1573 of 16 ms\n"
              "seed: 4294967295\n"
              "laps: 3\n"
              "best lap: 4.704 s\n"
              "mean lap: 4.731 s\n"
              "worst lap: 4.768 s\n"
              "valid laps: 2 of 3\n"
              "best valid lap: 4.720 s\n"
              "mean valid lap: 4.744 s\n"
              "wall contacts: 2\n"
              "laps judged on: wall contacts and progress along the centre line\n"
              "simulated time: 25.168 s\n"
              "wall time: 0.100 s\n"
              "speed-up: 251.7x real time\n");

    s.laps = {lap(4.f, false, 1)};
    s.judged_by_progress = false;
    s.wall_seconds = 0;
    const std::string none = format_headless_summary(s);
    EXPECT_NE(none.find("valid laps: 0 of 1\nbest valid lap: -\nmean valid lap: -\n"), std::string::npos)
        << none;
    EXPECT_NE(none.find("laps judged on: wall contacts alone (the track has no centre line)\n"),
              std::string::npos);
    EXPECT_NE(none.find("speed-up: 0.0x real time\n"), std::string::npos) << none;
    s.laps.clear();
    EXPECT_NE(format_headless_summary(s).find("laps: 0\nbest lap: -\nmean lap: -\nworst lap: -\n"),
              std::string::npos);
}

TEST(HeadlessSummary, ResultsFileIsOneJsonObjectWithEveryKey)
{
    headless_summary s;
    s.frames = 10;
    s.frame_ms = 20;
    s.seed = 0;
    s.laps = {lap(4.5f, true, 0, 22695.7), lap(5.25f, false, 1, -3.0)};
    s.wall_contacts = 1;
    s.simulated_seconds = 0.2;
    s.wall_seconds = 0.002;
    s.end = run_end::lap_timeout;
    s.archive = "tracks/a \"b\"\\c.pk3";
    s.autopilot = "basic";
    EXPECT_EQ(
        format_results_json(s),
        "{\"laps\": [{\"time_s\": 4.500, \"valid\": true, \"contacts\": 0, \"progress_m\": 22.696}, "
        "{\"time_s\": 5.250, \"valid\": false, \"contacts\": 1, \"progress_m\": -0.003}], "
        "\"valid_laps\": 1, \"best_valid_lap_s\": 4.500, \"mean_valid_lap_s\": 4.5000, \"wall_contacts\": 1, "
        "\"frames\": 10, \"frame_ms\": 20, \"seed\": 0, \"simulated_s\": 0.200, \"wall_s\": 0.002000, "
        "\"speedup\": 100.0, \"end\": \"lap_timeout\", \"judged_by_progress\": false, "
        "\"archive\": \"tracks/a \\\"b\\\"\\\\c.pk3\", \"autopilot\": \"basic\"}\n");
    s.laps = {lap(4.5f, false, 1)};
    const std::string none = format_results_json(s);
    EXPECT_NE(none.find("\"best_valid_lap_s\": null, \"mean_valid_lap_s\": null"), std::string::npos) << none;
    const run_end ends[] = {run_end::completed,   run_end::time,   run_end::contact,
                            run_end::lap_timeout, run_end::signal, run_end::error};
    const char* const names[] = {"completed", "time", "contact", "lap_timeout", "signal", "error"};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(run_end_name(ends[i]), names[i]);
}

TEST(HeadlessSummary, AVariationIsRecordedWithWhatWasDrawn)
{
    headless_summary s;
    s.vary = vary_request();
    s.vary->preset = "mild";
    car_variation drawn;
    drawn.drive_gain = 7908.f;
    drawn.command_delay_frames = 2;
    s.variation = drawn;
    const std::string json = format_results_json(s);
    EXPECT_NE(json.find(", \"autopilot\": \"\", \"vary\": {\"preset\": \"mild\", \"drive_gain_mm_s2\": 7908, "
                        "\"rolling_resistance_mm_s2\": 1500, "),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"command_delay_frames\": 2, "), std::string::npos) << json;
    EXPECT_EQ(json.substr(json.size() - 3), "}}\n");
    const std::string text = format_headless_summary(s);
    EXPECT_NE(text.find("\nseed: 1\nvary: mild drive_gain_mm_s2=7908 rolling_resistance_mm_s2=1500 "),
              std::string::npos)
        << text;

    s.vary->file = "my \"cars\".json";
    EXPECT_NE(
        format_results_json(s).find("\"vary\": {\"preset\": \"mild\", \"file\": \"my \\\"cars\\\".json\", "),
        std::string::npos);
    EXPECT_NE(format_headless_summary(s).find("vary: mild (my \"cars\".json) drive_gain"), std::string::npos);

    // Without a variation neither says anything of it.
    s.vary.reset();
    s.variation.reset();
    EXPECT_EQ(format_results_json(s).find("vary"), std::string::npos);
    EXPECT_EQ(format_headless_summary(s).find("vary"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The built program.

struct run_result
{
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs redeze-headless with arguments in folder (as working folder).
run_result run_headless(const Ctemp_dir& folder, const std::string& arguments)
{
    const program_result r = run_program(folder, REDEZE_HEADLESS_PROGRAM, arguments);
    return run_result{r.exit_code, r.out, r.err};
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The value after "name: " in the summary, or "" when absent.
std::string summary_value(const std::string& out, const std::string& name)
{
    for (const std::string& line : lines_of(out))
        if (line.compare(0, name.size() + 2, name + ": ") == 0)
            return line.substr(name.size() + 2);
    return "";
}

// Lines such as "#2 4.768 (4.704)".
u32 lap_lines(const std::string& out)
{
    u32 count = 0;
    for (const std::string& line : lines_of(out))
    {
        unsigned lap = 0;
        double time = 0, best = 0;
        char close = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "#%u %lf (%lf%c%n", &lap, &time, &best, &close, &used) == 4 &&
            close == ')' && used == static_cast<int>(line.size()))
            ++count;
    }
    return count;
}

TEST(HeadlessRunner, HelpDocumentsTheOptionsAndExitCodes)
{
    Ctemp_dir folder;
    const run_result r = run_headless(folder, "--help");
    EXPECT_EQ(r.exit_code, 0);
    for (const char* word :
         {"--laps", "--seconds", "--frame-ms", "--telemetry", "--trace", "--autopilot", "--archive",
          "--track", "--seed", "--results", "--on-contact", "--lap-timeout", "--vary", "--vary-file",
          "race-day", "redeze_create_autopilot", "speed-up", "64", "  3 "})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/telemetry_file.csv"));
}

TEST(HeadlessRunner, BadArgumentsExitWith64AndSayWhy)
{
    Ctemp_dir folder;
    const run_result r = run_headless(folder, "--laps many");
    EXPECT_EQ(r.exit_code, 64);
    EXPECT_NE(r.err.find("--laps"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/telemetry_file.csv"));

    // Pointed at --help once, whether the option or its value is at fault.
    for (const char* arguments : {"--bogus", "file", "--laps many"})
    {
        const std::string err = run_headless(folder, arguments).err;
        EXPECT_EQ(err.find("--help"), err.rfind("--help")) << err;
    }
}

TEST(HeadlessRunner, StartUpFailuresExitWith1AndSayWhy)
{
    Ctemp_dir folder;
    const struct
    {
        std::string arguments;
        const char* message;  // on standard error
    } cases[] = {
        {"--archive missing.pk3", "start-up failed (archive 'missing.pk3')"},
        {"--autopilot ./libmissing.so", "cannot load the autopilot library './libmissing.so'"},
#ifdef __linux__
        // A real library without the factory.
        {"--autopilot libm.so.6", "does not export redeze_create_autopilot()"},
#endif
        {"--trace no/such/folder/trace.csv", "cannot write the trace file"},
        {"--telemetry no/such/folder/t.csv", "cannot write the telemetry file"},
    };
    for (const auto& c : cases)
    {
        const run_result r = run_headless(folder, c.arguments);
        EXPECT_EQ(r.exit_code, 1) << c.arguments;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arguments << ": " << r.err;
    }
    const run_result missing_archive = run_headless(folder, "--archive missing.pk3");
    EXPECT_NE(missing_archive.out.find("Init failed!"), std::string::npos) << missing_archive.out;
}

TEST(HeadlessRunner, BasicAutopilotCompletesThreeLapsWithOneLinePerFrame)
{
    Ctemp_dir folder;
    const run_result r = run_headless(folder, "--laps 3 --trace trace.csv");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

    EXPECT_EQ(lap_lines(r.out), 3u) << r.out;
    EXPECT_EQ(summary_value(r.out, "laps"), "3");
    const std::string speed_up = summary_value(r.out, "speed-up");
    const std::size_t point = speed_up.find('.');
    ASSERT_NE(point, std::string::npos) << r.out;
    EXPECT_GT(std::stod(speed_up), 0) << r.out;
    EXPECT_EQ(speed_up.substr(point + 2), "x real time") << r.out;
    // The summary comes after the lap lines.
    EXPECT_GT(r.out.find("frames: "), r.out.rfind("#3 "));

    const std::string frames_text = summary_value(r.out, "frames");
    ASSERT_EQ(frames_text.substr(frames_text.find(' ')), " of 16 ms") << r.out;
    const std::size_t frames = std::stoul(frames_text);
    char simulated[32];
    std::snprintf(simulated, sizeof simulated, "%.3f s", frames * 16 / 1000.0);
    EXPECT_EQ(summary_value(r.out, "simulated time"), simulated);

    const std::vector<std::string> telemetry =
        lines_of(read_file_bytes(folder.path() + "/telemetry_file.csv"));
    const std::vector<std::string> trace = lines_of(read_file_bytes(folder.path() + "/trace.csv"));
    ASSERT_EQ(telemetry.size(), frames);
    // The facts line and the header, then one line per frame.
    ASSERT_EQ(trace.size(), frames + 2);
    EXPECT_EQ(trace[0].substr(0, 22), "# track=default walls=") << trace[0];
    EXPECT_EQ(trace[1] + "\n", trace_header());
    for (std::size_t i = 0; i < frames; ++i)
    {
        // Frame k at k * 16 ms, in both files.
        const std::string time = std::to_string((i + 1) * 16);
        ASSERT_EQ(trace[i + 2].substr(0, time.size() + 1), time + ",") << i;
        ASSERT_EQ(telemetry[i].substr(telemetry[i].find(';') + 1, time.size() + 1), time + ";") << i;
    }
    EXPECT_EQ(telemetry.back().substr(0, 2), "3;");
}

TEST(HeadlessRunner, SameArgumentsWriteIdenticalFiles)
{
    Ctemp_dir first, second;
    const std::string arguments = "--laps 2 --frame-ms 20 --telemetry run.csv --trace trace.csv";
    ASSERT_EQ(run_headless(first, arguments).exit_code, 0);
    ASSERT_EQ(run_headless(second, arguments).exit_code, 0);
    const std::string telemetry = read_file_bytes(first.path() + "/run.csv");
    const std::string trace = read_file_bytes(first.path() + "/trace.csv");
    ASSERT_FALSE(telemetry.empty());
    EXPECT_TRUE(telemetry == read_file_bytes(second.path() + "/run.csv"));
    EXPECT_TRUE(trace == read_file_bytes(second.path() + "/trace.csv"));
}

TEST(HeadlessRunner, VariedCarsAreDrawnFromTheSeedAndNoneIsTheModelCar)
{
    Ctemp_dir folder;
    const std::string run = "--laps 1 --seed 4 --telemetry t.csv --trace tr.csv --results r.json";
    ASSERT_EQ(run_headless(folder, run).exit_code, 0);
    const std::string model =
        read_file_bytes(folder.path() + "/t.csv") + read_file_bytes(folder.path() + "/tr.csv");
    ASSERT_EQ(run_headless(folder, run + " --vary none").exit_code, 0);
    EXPECT_TRUE(read_file_bytes(folder.path() + "/t.csv") + read_file_bytes(folder.path() + "/tr.csv") ==
                model);
    EXPECT_NE(read_file_bytes(folder.path() + "/r.json").find("\"vary\": {\"preset\": \"none\", "),
              std::string::npos);

    const run_result first = run_headless(folder, run + " --vary mild");
    ASSERT_EQ(first.exit_code, 0) << first.err;
    const std::string varied = read_file_bytes(folder.path() + "/t.csv");
    EXPECT_NE(varied + read_file_bytes(folder.path() + "/tr.csv"), model);
    EXPECT_NE(summary_value(first.out, "vary").find("mild drive_gain_mm_s2="), std::string::npos)
        << first.out;
    // The drawn values as a vary file of fixed values: the same car.
    const std::string results = read_file_bytes(folder.path() + "/r.json");
    const std::size_t values = results.find("\"drive_gain_mm_s2\"");
    ASSERT_NE(values, std::string::npos) << results;
    std::ofstream(folder.path() + "/fixed.json")
        << "{" << results.substr(values, results.size() - values - 3) << "}";
    ASSERT_EQ(run_headless(folder, run + " --vary mild").exit_code, 0);
    EXPECT_TRUE(read_file_bytes(folder.path() + "/t.csv") == varied);
    const run_result fixed = run_headless(folder, run + " --vary-file fixed.json");
    ASSERT_EQ(fixed.exit_code, 0) << fixed.err;
    EXPECT_TRUE(read_file_bytes(folder.path() + "/t.csv") == varied);
    EXPECT_NE(read_file_bytes(folder.path() + "/r.json").find("\"file\": \"fixed.json\""), std::string::npos);
}

TEST(HeadlessRunner, ABadVariationIsOneLineAndNoRun)
{
    Ctemp_dir folder;
    std::ofstream(folder.path() + "/low_above_high.json") << "{\"drive_gain_mm_s2\": [9000, 8000]}";
    std::ofstream(folder.path() + "/broken.json") << "{\"preset\": \"mild\",\n \"drag_factor\" 2}";
    const struct
    {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--vary dusty", "--vary wants a preset (none, mild, race-day, harsh), not 'dusty'"},
        {"--vary-file missing.json", "vary file 'missing.json': cannot be read: No such file or directory"},
        {"--vary-file .", "vary file '.': cannot be read"},
        {"--vary-file low_above_high.json",
         "vary file 'low_above_high.json': drive_gain_mm_s2: the range's low end is above its high end"},
        {"--vary-file broken.json", "vary file 'broken.json': line 2, column 16: ':' expected"},
    };
    for (const auto& c : cases)
    {
        const run_result r = run_headless(folder, c.arguments);
        EXPECT_EQ(r.exit_code, 64) << c.arguments;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arguments << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(std::filesystem::exists(folder.path() + "/telemetry_file.csv")) << c.arguments;
    }
}

#ifndef _WIN32
TEST(HeadlessRunner, OneFileNamedTwiceOrAFileThatIsNotOneIsRefusedBeforeAnythingIsWritten)
{
    Ctemp_dir folder;
    folder.write("X", "kept");
    folder.write("telemetry_file.car2.csv", "kept too");
    ASSERT_EQ(mkfifo((folder.path() + "/fifo").c_str(), 0600), 0);
    const struct
    {
        const char* arguments;
        const char* line;
    } cases[] = {
        {"--telemetry X --results X",
         "--telemetry and --results both name 'X': each needs a file of its own"},
        {"--telemetry X --trace X", "--telemetry and --trace both name 'X'"},
        {"--record X --trace ./X", "--trace './X' and --record 'X' are the same file"},
        {"--results X --record X --telemetry t.csv", "--record and --results both name 'X'"},
        {"--car= --car= --trace telemetry_file.car2.csv",
         "car 1's --trace and car 2's --telemetry both name 'telemetry_file.car2.csv'"},
        {"--telemetry fifo",
         "--telemetry 'fifo' is a FIFO, not a file: writing to it would wait for a reader"},
        {"--vary-file fifo", "vary file 'fifo': cannot be read: it is a FIFO, not a file"},
        {"--autopilot X --telemetry X", "--autopilot and --telemetry both name 'X'"},
    };
    for (const auto& c : cases)
    {
        const run_result r = run_headless(folder, std::string("--seconds 1 ") + c.arguments);
        EXPECT_EQ(r.exit_code, 64) << c.arguments << ": " << r.err;
        EXPECT_EQ(r.err.rfind(std::string("redeze-headless: ") + c.line, 0), 0u)
            << c.arguments << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "") << c.arguments;
        EXPECT_EQ(read_file_bytes(folder.path() + "/X"), "kept") << c.arguments;
        EXPECT_EQ(read_file_bytes(folder.path() + "/telemetry_file.car2.csv"), "kept too") << c.arguments;
        EXPECT_FALSE(std::filesystem::exists(folder.path() + "/telemetry_file.csv")) << c.arguments;
        EXPECT_FALSE(std::filesystem::exists(folder.path() + "/t.csv")) << c.arguments;
    }
    // A plug-in that is a FIFO is a library that cannot be loaded (exit 1),
    // said at once: the loader's own open() waited for ever, past SIGTERM.
    const run_result plugin = run_headless(folder, "--seconds 1 --autopilot ./fifo");
    EXPECT_EQ(plugin.exit_code, 1) << plugin.err;
    EXPECT_NE(plugin.err.find("cannot load the autopilot library './fifo': ./fifo: a FIFO, not a file"),
              std::string::npos)
        << plugin.err;
}
#endif

TEST(HeadlessRunner, GivenSecondsRunExactlyThatLong)
{
    Ctemp_dir folder;
    const run_result r = run_headless(folder, "--seconds 2 --frame-ms 30");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(summary_value(r.out, "frames"), "66 of 30 ms");
    EXPECT_EQ(summary_value(r.out, "simulated time"), "1.980 s");
    EXPECT_EQ(lines_of(read_file_bytes(folder.path() + "/telemetry_file.csv")).size(), 66u);
}

TEST(HeadlessRunner, LapsNotDoneInTheTimeAllowedExitWith2)
{
    Ctemp_dir folder;
    const run_result r = run_headless(folder, "--laps 3 --seconds 5");
    EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
    EXPECT_EQ(summary_value(r.out, "simulated time"), "4.992 s");
    EXPECT_NE(r.err.find("of 3 laps completed"), std::string::npos) << r.err;
}

TEST(HeadlessRunner, ExampleAutopilotCompletesLapsInsideTheWalls)
{
    Ctemp_dir folder;
    const run_result r =
        run_headless(folder, "--laps 3 --trace trace.csv --autopilot \"" REDEZE_EXAMPLE_AUTOPILOT "\"");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(lap_lines(r.out), 3u) << r.out;

    const Ctrack_design track;
    const std::vector<std::string> trace = lines_of(read_file_bytes(folder.path() + "/trace.csv"));
    ASSERT_GT(trace.size(), 2u);
    for (std::size_t i = 2; i < trace.size(); ++i)  // after the facts line and the header
    {
        double x = 0, z = 0;
        ASSERT_EQ(std::sscanf(trace[i].c_str(), "%*u,%lf,%lf", &x, &z), 2) << trace[i];
        ASSERT_TRUE(track.inside_corridor(x, z)) << trace[i];
    }

    // Its own law, not the built-in one under another name.
    Ctemp_dir basic;
    ASSERT_EQ(run_headless(basic, "--laps 3").exit_code, 0);
    EXPECT_FALSE(read_file_bytes(folder.path() + "/telemetry_file.csv") ==
                 read_file_bytes(basic.path() + "/telemetry_file.csv"));
}

// ---------------------------------------------------------------------------
// Faults: plug-ins, outputs, signals, archives without the whole track.

// A plug-in library the test tree builds, by target name.
std::string test_plugin(const std::string& target)
{
#ifdef _WIN32
    return std::string(REDEZE_TEST_PLUGIN_DIR) + "/" + target + ".dll";
#else
    return std::string(REDEZE_TEST_PLUGIN_DIR) + "/lib" + target + ".so";
#endif
}

std::string faulty_plugin(const std::string& fault)
{
    return test_plugin("faulty_plugin_" + fault);
}

// Every line of a telemetry file ends in CR LF; returns the line count.
std::size_t complete_telemetry_lines(const std::string& bytes)
{
    std::size_t lines = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        ++lines;
    EXPECT_EQ(start, bytes.size()) << "the last telemetry line is cut";
    return lines;
}

TEST(HeadlessRunner, FaultyPluginsEndTheRunWithOneLineAndExit1)
{
    const struct
    {
        const char* fault;
        const char* extra;    // more arguments
        const char* message;  // part of the line on standard error
        bool frames_made;     // the fault comes during the run
    } cases[] = {
        {"factory_throws", "", "threw an exception: no licence for this car", false},
        {"factory_returns_null", "", "returned no autopilot", false},
        {"factory_is_data", "", "as data, not as a function", false},
        {"unresolved_symbol", "", "redeze_test_function_that_nobody_defines", false},
        {"no_factory", "", "does not export redeze_create_autopilot()", false},
        {"compute_throws", "", "threw an exception in compute: wheel fell off at 160 ms", true},
        {"compute_throws_int", "", "threw an exception in compute (not a std::exception)", true},
        {"parameters", "--autopilot-parameters sideways=1", "refused the parameters 'sideways=1'", false},
        {"compute_throws", "--autopilot-parameters speed=1", "does not export redeze_create_autopilot_with()",
         false},
    };
    for (const auto& c : cases)
    {
        Ctemp_dir folder;
        const std::string plugin = faulty_plugin(c.fault);
        const run_result r = run_headless(
            folder, "--seconds 2 --autopilot \"" + plugin + "\" " + c.extra + " --trace trace.csv");
        EXPECT_EQ(r.exit_code, 1) << c.fault << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.fault << ": " << r.err;
        EXPECT_NE(r.err.find(c.fault), std::string::npos)
            << c.fault << ": the line names the plug-in: " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.fault << ": " << r.err;
        if (c.frames_made)
        {
            // Up to and including the frame that failed, every line whole.
            const std::size_t lines =
                complete_telemetry_lines(read_file_bytes(folder.path() + "/telemetry_file.csv"));
            EXPECT_EQ(lines, 10u) << c.fault;
            EXPECT_NE(r.out.find("frames: 10 of 16 ms"), std::string::npos) << r.out;
        }
    }

    // The parameters reach a plug-in that takes them.
    Ctemp_dir folder;
    const run_result r = run_headless(folder, "--seconds 1 --autopilot \"" + faulty_plugin("parameters") +
                                                  "\" --autopilot-parameters speed=1 --trace trace.csv");
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

#ifdef __linux__
TEST(HeadlessRunner, OutputsThatCannotBeWrittenAreFailures)
{
    Ctemp_dir folder;
    std::filesystem::create_directory(folder.path() + "/a_folder");
    const struct
    {
        std::string arguments;
        const char* message;
    } cases[] = {
        {"--telemetry /dev/full", "cannot write the telemetry file '/dev/full': No space left on device"},
        {"--trace /dev/full", "cannot write the trace file '/dev/full': No space left on device"},
        {"--telemetry a_folder", "cannot write the telemetry file 'a_folder': Is a directory"},
        {"--trace a_folder", "cannot write the trace file 'a_folder'"},
        {"--telemetry no/such/folder/t.csv", "cannot write the telemetry file 'no/such/folder/t.csv'"},
    };
    for (const auto& c : cases)
    {
        const run_result r = run_headless(folder, "--seconds 30 " + c.arguments);
        EXPECT_EQ(r.exit_code, 1) << c.arguments << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arguments << ": " << r.err;
    }

    if (geteuid() != 0)  // root writes into read-only folders anyway
    {
        const std::string locked = folder.path() + "/locked";
        std::filesystem::create_directory(locked);
        std::filesystem::permissions(locked,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        const run_result r = run_headless(folder, "--seconds 1 --telemetry locked/t.csv");
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
        std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    }
}

TEST(HeadlessRunner, SignalsEndTheRunWithItsSummaryAndWholeLines)
{
    // SIGHUP (the terminal gone) as SIGTERM: it killed the runner, no
    // results and the last line cut.
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP})
    {
        Ctemp_dir folder;
        // Started in the background; its pid file tells whom to signal.
        const std::string command =
            "cd \"" + folder.path() +
            "\" && ( \"" REDEZE_HEADLESS_PROGRAM
            "\" --seconds 100000 --trace trace.csv --results results.json > stdout.txt "
            "2> stderr.txt & echo $! > pid.txt; wait $!; echo $? > status.txt ) &";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // Wait (deadline 60 s) until the run is under way: the trace grows.
        const auto trace_bytes = [&folder]
        {
            std::error_code none;
            const auto size = std::filesystem::file_size(folder.path() + "/trace.csv", none);
            return none ? 0 : size;
        };
        for (int i = 0; i < 600 && trace_bytes() < 200000; ++i)
            std::system("sleep 0.1");
        const pid_t pid = static_cast<pid_t>(std::atol(read_file_bytes(folder.path() + "/pid.txt").c_str()));
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, signal_number), 0);
        for (int i = 0; i < 600 && read_file_bytes(folder.path() + "/status.txt").empty(); ++i)
            std::system("sleep 0.1");

        const std::string status = read_file_bytes(folder.path() + "/status.txt");
        EXPECT_EQ(std::atoi(status.c_str()), 128 + signal_number) << status;
        const std::string out = read_file_bytes(folder.path() + "/stdout.txt");
        const std::string frames_text = summary_value(out, "frames");
        ASSERT_FALSE(frames_text.empty()) << out;
        const std::size_t frames = std::stoul(frames_text);
        EXPECT_EQ(complete_telemetry_lines(read_file_bytes(folder.path() + "/telemetry_file.csv")), frames);
        const std::string trace = read_file_bytes(folder.path() + "/trace.csv");
        EXPECT_EQ(trace.back(), '\n');
        // The facts line and the header, then one line per frame.
        EXPECT_EQ(static_cast<std::size_t>(std::count(trace.begin(), trace.end(), '\n')), frames + 2);
        EXPECT_NE(read_file_bytes(folder.path() + "/stderr.txt").find("stopped by signal"),
                  std::string::npos);
        EXPECT_EQ(json_values(folder.path() + "/results.json", "r['end'], r['frames']"),
                  "signal " + std::to_string(frames) + "\n");
    }
}

TEST(HeadlessRunner, AStandardOutputThatNobodyReadsNeitherEndsTheRunNorCutsAFile)
{
    // Its standard output a pipe whose reading end is closed before it
    // starts, as "| head -1" leaves it: every write to it fails. It died of
    // SIGPIPE during start-up and left an empty trace.
    Ctemp_dir folder;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (chdir(folder.path().c_str()) != 0)
            _exit(100);
        dup2(ends[1], 1);
        execl(REDEZE_HEADLESS_PROGRAM, REDEZE_HEADLESS_PROGRAM, "--laps", "2", "--trace", "trace.csv",
              "--results", "results.json", static_cast<char*>(nullptr));
        _exit(101);
    }
    close(ends[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string frames = json_values(folder.path() + "/results.json", "r['frames'], r['end']");
    ASSERT_NE(frames.find(" completed"), std::string::npos) << frames;
    const std::size_t count = std::stoul(frames);
    const std::string trace = read_file_bytes(folder.path() + "/trace.csv");
    EXPECT_EQ(static_cast<std::size_t>(std::count(trace.begin(), trace.end(), '\n')), count + 2);
    EXPECT_EQ(complete_telemetry_lines(read_file_bytes(folder.path() + "/telemetry_file.csv")), count);
}
#endif

TEST(HeadlessRunner, AnArchiveWithoutTheWholeTrackIsNoRun)
{
    // The real archive's members in a folder, one mesh left out: the engine
    // mounts folders as archives too.
    Ctemp_dir folder;
    const std::string pak = folder.path() + "/pak";
    std::filesystem::copy(std::string(REDEZE_BUILD_DIR) + "/pk3", pak);
    std::filesystem::remove(pak + "/arche.STL");
    const run_result r = run_headless(folder, "--laps 1 --archive pak");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("lacks the track mesh 'arche.STL'"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("track: mesh 'arche.STL' is missing or unreadable"), std::string::npos) << r.out;
}

TEST(HeadlessRunner, TracksByName)
{
    Ctemp_dir folder, no_user_tracks;
    setenv("REDEZE_TRACKS", no_user_tracks.path().c_str(), 1);
    const run_result list = run_headless(folder, "--list-tracks");
    EXPECT_EQ(list.exit_code, 0);
    EXPECT_EQ(list.out, "default\nfast\nnarrows\ntechnical\n");

    const run_result unknown = run_headless(folder, "--track nowhere");
    EXPECT_EQ(unknown.exit_code, 64);
    EXPECT_NE(unknown.err.find("no track 'nowhere' (tracks: default, fast, narrows, technical)"),
              std::string::npos)
        << unknown.err;

    const run_result technical = run_headless(folder, "--track technical --laps 1 --trace trace.csv");
    EXPECT_EQ(technical.exit_code, 0) << technical.err;
    const run_result by_archive =
        run_headless(folder, "--archive \"" + std::string(REDEZE_BUILD_DIR) +
                                 "/tracks/technical.pk3\" --laps 1 --trace archive.csv");
    EXPECT_EQ(by_archive.exit_code, 0) << by_archive.err;
    EXPECT_EQ(read_file_bytes(folder.path() + "/trace.csv"), read_file_bytes(folder.path() + "/archive.csv"));
    unsetenv("REDEZE_TRACKS");
}

TEST(HeadlessRunner, TheUsersOwnTracksAreListedAfterTheBuildsAndDrivenByName)
{
    Ctemp_dir folder, user;
    std::filesystem::copy_file(std::string(REDEZE_BUILD_DIR) + "/tracks/fast.pk3", user.path() + "/hall.pk3");
    user.write("fast.pk3", "not the build's fast track");
    setenv("REDEZE_TRACKS", user.path().c_str(), 1);
    const run_result list = run_headless(folder, "--list-tracks");
    EXPECT_EQ(list.out, "default\nfast\nnarrows\ntechnical\nhall\n");
    const run_result hall = run_headless(folder, "--track hall --laps 1 --trace hall.csv");
    EXPECT_EQ(hall.exit_code, 0) << hall.err;
    const run_result fast = run_headless(folder, "--track fast --laps 1 --trace fast.csv");
    EXPECT_EQ(fast.exit_code, 0) << "the build's fast track, not the user's: " << fast.err;
    EXPECT_EQ(read_file_bytes(folder.path() + "/hall.csv"), read_file_bytes(folder.path() + "/fast.csv"));
    const run_result unknown = run_headless(folder, "--track attic");
    EXPECT_NE(unknown.err.find("(tracks: default, fast, narrows, technical, hall)"), std::string::npos)
        << unknown.err;
    unsetenv("REDEZE_TRACKS");
}

// ---------------------------------------------------------------------------
// The judgement: contacts, valid laps, the results file, the tracks.

std::string driving_plugin(const std::string& drive)
{
    return test_plugin("driving_plugin_" + drive);
}

// Checks the results file with Python's own JSON reader and prints the values
// asked for, one per line ("name" or "name.index.key").
std::string results_values(const std::string& path, const std::string& expression)
{
    Ctemp_dir out;
    const std::string command =
        "/usr/bin/python3 -c \"import json,sys; r=json.load(open(sys.argv[1])); "
        "print(" +
        expression + ")\" \"" + path + "\" > \"" + out.path() + "/values.txt\" 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << read_file_bytes(out.path() + "/values.txt");
    return read_file_bytes(out.path() + "/values.txt");
}

TEST(HeadlessRunner, CirclingUnderTheArchTimesLapsThatDoNotCount)
{
    Ctemp_dir folder;
    const run_result r = run_headless(
        folder, "--laps 3 --results results.json --autopilot \"" + driving_plugin("circle") + "\"");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(lap_lines(r.out), 3u) << r.out;  // timed as the windowed program times them
    EXPECT_EQ(summary_value(r.out, "valid laps"), "0 of 3");
    EXPECT_EQ(results_values(folder.path() + "/results.json",
                             "r['valid_laps'], r['best_valid_lap_s'], len(r['laps']), r['end'], "
                             "max(abs(l['progress_m']) for l in r['laps']) < 1"),
              "0 None 3 completed True\n");
}

TEST(HeadlessRunner, DrivingIntoAWallIsFoundAtEveryFramePeriod)
{
    for (const int period : {5, 10, 16, 33, 50, 75, 100})
    {
        Ctemp_dir folder;
        const std::string plugin = "--autopilot \"" + driving_plugin("straight") + "\"";
        const run_result r =
            run_headless(folder, "--seconds 10 --on-contact stop --trace trace.csv --frame-ms " +
                                     std::to_string(period) + " " + plugin);
        EXPECT_EQ(r.exit_code, 3) << period << " ms: " << r.err;
        EXPECT_NE(r.err.find("wall contact at "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--on-contact stop"), std::string::npos) << r.err;
        // The car stopped at the wall that ends the long straight, whatever
        // the period, not past it.
        const std::vector<std::string> trace = lines_of(read_file_bytes(folder.path() + "/trace.csv"));
        ASSERT_GT(trace.size(), 2u);
        double x = 0;
        ASSERT_EQ(std::sscanf(trace.back().c_str(), "%*u,%lf", &x), 1);
        EXPECT_GT(x, 0) << period << " ms";
        EXPECT_EQ(trace.back().substr(trace.back().size() - 2), ",1") << trace.back();

        const run_result going_on = run_headless(
            folder, "--seconds 10 --results r.json --frame-ms " + std::to_string(period) + " " + plugin);
        EXPECT_EQ(going_on.exit_code, 0) << going_on.err;
        EXPECT_NE(summary_value(going_on.out, "wall contacts"), "0") << period << " ms";
    }
}

TEST(HeadlessRunner, ACarThatNeverArrivesEndsAtTheLapTimeout)
{
    Ctemp_dir folder;
    const run_result r =
        run_headless(folder, "--laps 1 --lap-timeout 3.5 --results results.json --autopilot \"" +
                                 driving_plugin("stop") + "\"");
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_NE(r.err.find("lap 1 (the wait for the first passage) took longer than the 3.500 s allowed"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(summary_value(r.out, "simulated time"), "3.504 s");
    EXPECT_EQ(results_values(folder.path() + "/results.json", "r['end'], r['frames'], r['laps']"),
              "lap_timeout 219 []\n");
}

TEST(HeadlessRunner, TheBasicAutopilotDrivesValidLapsOnEveryTrack)
{
    for (const char* track : {"default", "technical", "fast", "narrows"})
    {
        Ctemp_dir folder;
        const run_result r =
            run_headless(folder, std::string("--laps 3 --results results.json --track ") + track);
        ASSERT_EQ(r.exit_code, 0) << track << ": " << r.err;
        EXPECT_EQ(summary_value(r.out, "valid laps"), "3 of 3") << track << "\n" << r.out;
        EXPECT_EQ(summary_value(r.out, "wall contacts"), "0") << track;
        EXPECT_EQ(results_values(folder.path() + "/results.json",
                                 "r['valid_laps'], r['wall_contacts'], r['judged_by_progress'], "
                                 "all(l['valid'] and l['contacts'] == 0 for l in r['laps'])"),
                  "3 0 True True\n")
            << track;
    }
}

TEST(HeadlessRunner, AMalformedOrMissingCentreLineFallsBackOnContacts)
{
    Ctemp_dir folder;
    const std::string pak = folder.path() + "/pak";
    std::filesystem::copy(std::string(REDEZE_BUILD_DIR) + "/pk3", pak);
    std::filesystem::remove(pak + "/centre_line.txt");
    const run_result missing = run_headless(folder, "--laps 1 --archive pak");
    EXPECT_EQ(missing.exit_code, 0) << missing.err;
    EXPECT_EQ(summary_value(missing.out, "laps judged on"),
              "wall contacts alone (the track has no centre line)");

    folder.write("pak/centre_line.txt", "redeze-centre-line 1\nname x\nhalf_width_mm -5\n");
    const run_result malformed = run_headless(folder, "--laps 1 --archive pak");
    EXPECT_EQ(malformed.exit_code, 0) << malformed.err;
    EXPECT_EQ(summary_value(malformed.out, "laps judged on"),
              "wall contacts alone (the track has no centre line)");
    EXPECT_NE(malformed.out.find("track: centre_line.txt is malformed ("), std::string::npos)
        << malformed.out;
    EXPECT_EQ(summary_value(malformed.out, "valid laps"), "1 of 1");
}
}  // namespace
