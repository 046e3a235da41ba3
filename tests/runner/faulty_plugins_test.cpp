// Plug-ins that fail in the simulator's own process, through the built
// runner, alone and in a race: each ends its car's run in error, with one
// line naming the plug-in, the results file written, and every file whole
// (the trace and the replay read back, one line per frame made).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "record/replay_file.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace
{
std::string plugin(const std::string& fault)
{
    return std::string(REDEZE_TEST_PLUGIN_DIR) + "/libfaulty_plugin_" + fault + ".so";
}

std::size_t lines_of(const std::string& text, const char* end = "\n")
{
    std::size_t lines = 0;
    for (std::size_t at = text.find(end); at != std::string::npos; at = text.find(end, at + 1))
        ++lines;
    return lines;
}

// The run's trace and replay, read as the window's player reads them: whole,
// one frame per frame the results count, every pose a finite number.
void expect_whole_files(const Ctemp_dir& folder, const std::string& suffix, std::size_t frames,
                        const std::string& what)
{
    const std::string telemetry = read_file_bytes(folder.path() + "/telemetry_file" + suffix + ".csv");
    EXPECT_EQ(lines_of(telemetry, "\r\n"), frames) << what;
    EXPECT_TRUE(telemetry.empty() || telemetry.back() == '\n') << what;
    for (const char* file : {"trace", "run"})
    {
        const std::string path = folder.path() + "/" + file + suffix + (file[0] == 't' ? ".csv" : ".replay");
        recorded_run run;
        std::string error, warning;
        if (frames == 0)
            continue;
        ASSERT_TRUE(read_recorded_run(path, run, error, warning)) << what << ": " << error;
        EXPECT_EQ(warning, "") << what;
        EXPECT_EQ(run.frames.size(), frames) << what << ": " << file;
        for (const frame_record& f : run.frames)
            ASSERT_TRUE(std::isfinite(f.x) && std::isfinite(f.z) && std::isfinite(f.heading_degrees))
                << what << ": " << file << " frame " << f.frames;
    }
}

// One car. Each row failed before its guard: the NaN and the infinity
// were driven on (a NaN pose, 0 wall contacts, the run's own replay
// refused), the restart call's throw wrote no results, exit(0) ended the
// runner with 0 and no results, exit(3) read as a wall contact.
TEST(FaultyPlugins, InTheRunnerEachEndsTheRunInErrorWithItsFilesWhole)
{
    const struct
    {
        const char* fault;
        const char* says;    // in the one line on standard error and the results' end_reason
        std::size_t frames;  // made and written
    } cases[] = {
        {"compute_nan", "gave steering nan and throttle 0.5 at frame 10 (0.16 s): commands must be finite",
         10},
        {"compute_inf", "gave steering 0 and throttle inf at frame 10", 10},
        {"restart_throws", "threw an exception in its restart call: no fuel at the start", 0},
        {"exit_0", "called exit(0) in compute at frame 10; the run ends as failed (exit 1)", 9},
        {"exit_3", "called exit(3) in compute at frame 10", 9},
        {"quick_exit_0", "called quick_exit() in compute at frame 10", 9},
        {"factory_exits", "called exit(0) in its factory", 0},
        {"constructor_exits", "called exit(0) in its static constructors", 0},
    };
    for (const auto& c : cases)
    {
        Ctemp_dir folder;
        const program_result r =
            run_program(folder, REDEZE_HEADLESS_PROGRAM,
                        "--seconds 2 --autopilot \"" + plugin(c.fault) +
                            "\" --trace trace.csv --record run.replay --results results.json");
        EXPECT_EQ(r.exit_code, 1) << c.fault << ": " << r.err;
        EXPECT_EQ(lines_of(r.err), 1u) << c.fault << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.fault << ": " << r.err;
        EXPECT_NE(r.err.find("faulty_plugin_" + std::string(c.fault)), std::string::npos) << r.err;
        EXPECT_EQ(json_values(folder.path() + "/results.json",
                              "r['end'], r['frames'], '" + std::string(c.says) + "' in r['end_reason']"),
                  "error " + std::to_string(c.frames) + " True\n")
            << c.fault;
        expect_whole_files(folder, "", c.frames, c.fault);
    }
}

// A race: a car whose plug-in gives NaN is parked where it stood and the
// others race on (they completed no lap: the NaN car's body, seen and
// touched, made theirs NaN); a plug-in's exit() or throw on its restart
// call ends the race in error, with the results.
TEST(FaultyPlugins, InARaceANaNCarIsParkedAndTheOthersRaceOn)
{
    Ctemp_dir folder;
    const program_result r = run_program(
        folder, REDEZE_HEADLESS_PROGRAM,
        "--laps 2 --car= --car \"" + plugin("compute_nan") +
            ":after_ms=3000\" --car= --trace trace.csv --record run.replay --results results.json");
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(lines_of(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("car 2 ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("gave steering nan"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("parked at 3.008 s, the race went on"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("parked: car 2 at 3.008 s"), std::string::npos) << r.out;
    EXPECT_EQ(json_values(folder.path() + "/results.json",
                          "r['end'], [(len(c['laps']), c.get('end'), c.get('parked_s')) for c in r['cars']]"),
              "completed [(2, None, None), (0, 'error', 3.008), (2, None, None)]\n");
    const std::string frames = json_values(folder.path() + "/results.json", "r['frames']");
    for (const char* car : {"", ".car2", ".car3"})
        expect_whole_files(folder, car, std::stoul(frames), std::string("car") + car);

    const struct
    {
        std::string cars;
        const char* says;
        const char* end;  // the results' end and end_car
    } ends[] = {
        // The only car parked: nobody races on.
        {"--car \"" + plugin("compute_nan") + "\"", "parked at 0.160 s", "error None"},
        {"--car= --car \"" + plugin("restart_throws") + "\"", "car 2 (", "error 2"},
        {"--car= --car \"" + plugin("exit_0") + "\"", "car 2: autopilot", "error 2"},
    };
    for (const auto& c : ends)
    {
        Ctemp_dir race;
        const program_result e =
            run_program(race, REDEZE_HEADLESS_PROGRAM, "--laps 2 " + c.cars + " --results results.json");
        EXPECT_EQ(e.exit_code, 1) << c.cars << ": " << e.err;
        EXPECT_NE(e.err.find(c.says), std::string::npos) << c.cars << ": " << e.err;
        EXPECT_EQ(json_values(race.path() + "/results.json", "r['end'], r['end_car']"),
                  std::string(c.end) + "\n")
            << c.cars;
    }
}
}  // namespace
