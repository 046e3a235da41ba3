// Plug-ins that fail in the simulator's own process, through the built
// runner, alone and in a race: each ends its car's run in error, with one
// line naming the plug-in, the results file written, and every file whole
// (the trace and the replay read back, one line per frame made).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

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

// The runner started in a PID namespace of its own, bounded by timeout:
// what a plug-in's endless loop or fork leaves behind goes with the
// namespace, and nothing of the machine's is touched. In a build with
// AddressSanitizer a crash is left to its signal: the sanitizer's own
// report (many lines, and a symbolizer it would start in a host that may
// start no process) is not what a row checks.
program_result run_contained(const Ctemp_dir& folder, const std::string& program,
                             const std::string& arguments)
{
    return run_program(
        folder, "env",
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:handle_sigbus=0\" unshare --pid "
        "--fork --mount-proc timeout 120 \"" +
            program + "\" " + arguments);
}

// One car, in this process and with --isolate. Each row failed before its
// guard: the NaN and the infinity were driven on (a NaN pose, 0 wall
// contacts, the run's own replay refused), the restart call's throw wrote
// no results, exit(0) ended the runner with 0 and no results, exit(3) read
// as a wall contact; in the runner's process an abort, a null write or an
// endless loop (SIGTERM ignored) lost every file's last lines and the
// results, and a fork had two processes write the same files. Isolated, a
// plug-in whose factory fails stops the run before any file is opened, as
// in this process (no results).
TEST(FaultyPlugins, InTheRunnerEachEndsTheRunInErrorWithItsFilesWhole)
{
    const struct
    {
        const char* fault;
        bool isolate;
        const char* says;    // in the one line on standard error and the results' end_reason
        std::size_t frames;  // made and written; -1: no run, no results
    } cases[] = {
        {"compute_nan", false,
         "gave steering nan and throttle 0.5 at frame 10 (0.16 s): commands must be finite", 10},
        {"compute_inf", false, "gave steering 0 and throttle inf at frame 10", 10},
        {"restart_throws", false, "threw an exception in its restart call: no fuel at the start", 0},
        {"exit_0", false, "called exit(0) in compute at frame 10; the run ends as failed (exit 1)", 9},
        {"exit_3", false, "called exit(3) in compute at frame 10", 9},
        {"quick_exit_0", false, "called quick_exit() in compute at frame 10", 9},
        {"factory_exits", false, "called exit(0) in its factory", 0},
        {"constructor_exits", false, "called exit(0) in its static constructors", 0},

        {"compute_nan", true,
         "gave steering nan and throttle 0.5 at frame 10 (0.16 s): commands must be finite", 10},
        {"compute_throws", true, "threw an exception in compute: wheel fell off at 160 ms (at frame 10)", 10},
        {"restart_throws", true, "threw an exception in its restart call: no fuel at the start", 0},
        {"exit_0", true, "called exit(0) in compute (at frame 10)", 10},
        {"exit_3", true, "called exit(3) in compute (at frame 10)", 10},
        {"quick_exit_0", true, "called quick_exit() in compute (at frame 10)", 10},
        {"compute_crashes", true,
         "in its own process was killed by signal 6 (Aborted) in compute at frame 10", 10},
        {"null_write", true, "in its own process was killed by signal 11", 10},
        {"endless_loop", true,
         "in its own process took longer than the 1 s of its frame timeout in compute at frame 10: the "
         "process "
         "was killed",
         10},
        {"fork", true, "in its own process started a new process (a fork) in compute at frame 10", 10},
        {"factory_throws", true, "threw an exception: no licence for this car", static_cast<std::size_t>(-1)},
        {"factory_exits", true, "called exit(0) in its factory", static_cast<std::size_t>(-1)},
        {"constructor_exits", true, "called exit(0) in its static constructors",
         static_cast<std::size_t>(-1)},
    };
    for (const auto& c : cases)
    {
        const std::string what = std::string(c.fault) + (c.isolate ? " (isolated)" : "");
        Ctemp_dir folder;
        const program_result r =
            run_contained(folder, REDEZE_HEADLESS_PROGRAM,
                          "--seconds 2 --autopilot \"" + plugin(c.fault) + "\"" +
                              (c.isolate ? " --isolate --frame-timeout 1" : "") +
                              " --trace trace.csv --record run.replay --results results.json");
        EXPECT_EQ(r.exit_code, 1) << what << ": " << r.err;
        EXPECT_EQ(lines_of(r.err), 1u) << what << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << what << ": " << r.err;
        EXPECT_NE(r.err.find("faulty_plugin_" + std::string(c.fault)), std::string::npos) << r.err;
        if (c.frames == static_cast<std::size_t>(-1))
        {
            EXPECT_FALSE(std::filesystem::exists(folder.path() + "/results.json")) << what;
            EXPECT_FALSE(std::filesystem::exists(folder.path() + "/trace.csv")) << what;
            continue;
        }
        EXPECT_EQ(json_values(folder.path() + "/results.json",
                              "r['end'], r['frames'], '" + std::string(c.says) + "' in r['end_reason']"),
                  "error " + std::to_string(c.frames) + " True\n")
            << what;
        expect_whole_files(folder, "", c.frames, what);
    }
}

// The same run in this process and in the plug-in's own: the same bytes in
// every file, the same results but for the wall clock's.
TEST(FaultyPlugins, AnIsolatedPlugInWritesTheBytesOfOneInThisProcess)
{
    const std::string example = REDEZE_EXAMPLE_AUTOPILOT;
    const struct
    {
        const char* what;
        std::string arguments;
        std::vector<std::string> files;
    } runs[] = {
        {"one car",
         "--laps 2 --seed 7 --autopilot \"" + example + "\"",
         {"telemetry_file.csv", "trace.csv", "run.replay"}},
        {"a race",
         "--laps 1 --car= --car \"" + example + ":top_speed=7000\" --car \"" + plugin("compute_nan") +
             ":after_ms=3000\"",
         {"telemetry_file.csv", "trace.car2.csv", "run.car3.replay", "telemetry_file.car3.csv"}},
    };
    const std::string wall_free = "{k: v for k, v in r.items() if k not in ('wall_s', 'speedup')}";
    for (const auto& run : runs)
    {
        Ctemp_dir here, apart;
        const std::string outputs = " --trace trace.csv --record run.replay --results results.json";
        const program_result a = run_program(here, REDEZE_HEADLESS_PROGRAM, run.arguments + outputs);
        const program_result b =
            run_program(apart, REDEZE_HEADLESS_PROGRAM, run.arguments + " --isolate" + outputs);
        EXPECT_EQ(a.exit_code, b.exit_code) << run.what << ": " << b.err;
        EXPECT_EQ(a.err, b.err) << run.what;
        for (const std::string& file : run.files)
        {
            const std::string bytes = read_file_bytes(here.path() + "/" + file);
            EXPECT_FALSE(bytes.empty()) << run.what << ": " << file;
            EXPECT_TRUE(bytes == read_file_bytes(apart.path() + "/" + file)) << run.what << ": " << file;
        }
        EXPECT_EQ(json_values(here.path() + "/results.json", wall_free),
                  json_values(apart.path() + "/results.json", wall_free))
            << run.what;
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
        std::string says;
        const char* end;  // the results' end and end_car
    } ends[] = {
        // The only car parked: nobody races on.
        {"--car \"" + plugin("compute_nan") + "\"", "parked at 0.160 s", "error None"},
        {"--car= --car \"" + plugin("restart_throws") + "\"", "car 2 (", "error 2"},
        {"--car= --car \"" + plugin("exit_0") + "\"", "car 2: autopilot", "error 2"},
        // In their own processes: a crash ends the race as a throw does,
        // naming the car; the NaN car is parked as above (the same bytes,
        // AnIsolatedPlugInWritesTheBytesOfOneInThisProcess).
        {"--isolate --car= --car \"" + plugin("compute_crashes") + "\"",
         "car 2 (" + plugin("compute_crashes") + "): autopilot '" + plugin("compute_crashes") +
             "' in its own process was killed by signal 6",
         "error 2"},
        {"--isolate --car \"" + plugin("exit_3") + "\" --car=", "called exit(3) in compute (at frame 10)",
         "error 1"},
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
