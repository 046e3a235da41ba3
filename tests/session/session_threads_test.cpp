#include "session/Csession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/headless_app.h"
#include "tests/support/temp_dir.h"

using namespace irr;

namespace
{
// What a run left: its telemetry and trace bytes and its judged laps.
struct run_output
{
    std::string telemetry;
    std::string trace;
    std::string laps;
};

// Four cars that share nothing but the process: other tracks, seeds, frame
// periods and drivers, one of them given its commands by the caller.
struct car
{
    const char* name;
    const char* track;
    u32 seed;
    u32 frame_ms;
    session_driver driver;
};
const car cars[] = {
    {"basic_default", "default", 1, 16, session_driver::basic},
    {"plugin_technical", "technical", 5, 16, session_driver::plugin},
    {"caller_fast", "fast", 9, 20, session_driver::caller},
    {"basic_narrows", "narrows", 3, 10, session_driver::basic},
};
const u32 frames = 700;

session_options options_for(const car& c, const Ctemp_dir& folder, const std::string& run)
{
    session_options options;
    options.archive = std::string(REDEZE_BUILD_DIR) + "/tracks/" + c.track + ".pk3";
    options.seed = c.seed;
    options.frame_ms = c.frame_ms;
    options.driver = c.driver;
    if (c.driver == session_driver::plugin)
        options.plugin = REDEZE_EXAMPLE_AUTOPILOT;
    options.telemetry = folder.path() + "/" + run + "_" + c.name + "_telemetry.csv";
    options.trace = folder.path() + "/" + run + "_" + c.name + "_trace.csv";
    options.console = false;
    return options;
}

// The caller's law: towards the side with more room, at half throttle.
void caller_commands(const frame_record& s, f32& steering, f32& throttle)
{
    steering = std::clamp((s.right - s.left) * 0.002f, -1.f, 1.f);
    throttle = 0.5f;
}

// Starts and drives one car; failures are returned in the output, since
// GoogleTest's assertions are only for the main thread.
run_output drive(const session_options& options)
{
    run_output out;
    Csession session(options);
    if (!session.start())
        return {"start failed: " + session.error(), "", ""};
    for (u32 i = 0; i < frames; ++i)
    {
        f32 steering = 0.f, throttle = 0.f;
        caller_commands(session.state(), steering, throttle);
        if (!session.step(steering, throttle))
            return {"step failed: " + session.error(), "", ""};
    }
    if (!session.finish())
        return {"finish failed: " + session.error(), "", ""};
    for (const session_lap& lap : session.laps())
        out.laps += std::to_string(lap.time_s) + (lap.valid ? " valid " : " invalid ") +
                    std::to_string(lap.contacts) + " " + std::to_string(lap.progress_mm) + "\n";
    out.telemetry = read_file_bytes(options.telemetry);
    out.trace = read_file_bytes(options.trace);
    return out;
}

TEST(SessionThreads, FourSessionsAtOnceWriteWhatTheyWriteOneAfterAnother)
{
    Ctemp_dir folder;
    std::vector<run_output> alone;
    for (const car& c : cars)
        alone.push_back(drive(options_for(c, folder, "alone")));

    std::vector<run_output> together(std::size(cars));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < std::size(cars); ++i)
    {
        const session_options options = options_for(cars[i], folder, "together");
        threads.emplace_back([&together, i, options] { together[i] = drive(options); });
    }
    for (std::thread& t : threads)
        t.join();

    for (std::size_t i = 0; i < std::size(cars); ++i)
    {
        SCOPED_TRACE(cars[i].name);
        ASSERT_GT(alone[i].trace.size(), 1000u) << alone[i].telemetry;
        EXPECT_EQ(together[i].telemetry, alone[i].telemetry);
        EXPECT_EQ(together[i].trace, alone[i].trace);
        EXPECT_EQ(together[i].laps, alone[i].laps);
    }
    // The runs are not all alike: each car really drove its own run.
    EXPECT_NE(alone[0].trace, alone[3].trace);
}
}  // namespace
