#include "session/Csession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/Capp.h"
#include "archive/Carchive_contents.h"
#include "session/Ctrack_cache.h"
#include "sim/Cbasic_autopilot.h"
#include "tests/support/headless_app.h"
#include "tests/support/temp_dir.h"
#include "world/track_layout.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

using namespace irr;

namespace
{
// What a run wrote: the telemetry and trace files' bytes.
struct run_files
{
    std::string telemetry;
    std::string trace;
};

session_options quiet_options(const Ctemp_dir& folder, const std::string& name)
{
    session_options options;
    options.archive = built_archive();
    options.telemetry = folder.path() + "/" + name + "_telemetry.csv";
    options.trace = folder.path() + "/" + name + "_trace.csv";
    options.console = false;
    return options;
}

run_files files_of(const session_options& options)
{
    return {read_file_bytes(options.telemetry), read_file_bytes(options.trace)};
}

// Steps an already started session frames times, then writes its sinks out.
run_files drive(Csession& session, u32 frames)
{
    for (u32 i = 0; i < frames; ++i)
        EXPECT_TRUE(session.step()) << session.error();
    EXPECT_TRUE(session.finish()) << session.error();
    return files_of(session.options());
}

run_files fresh_run(const session_options& options, u32 frames)
{
    Csession session(options);
    EXPECT_TRUE(session.start()) << session.error();
    return drive(session, frames);
}

// About 1.6 laps of the basic autopilot at 16 ms: past the first passage
// through the arch and the first completed lap.
const u32 frames_past_a_lap = 500;

TEST(Session, SteppedByHandWritesTheRunnersBytes)
{
    Ctemp_dir folder;
    const std::string command = "cd \"" + folder.path() +
                                "\" && \"" REDEZE_HEADLESS_PROGRAM
                                "\" --laps 2 --frame-ms 20 --seed 7 --telemetry runner.csv --trace "
                                "runner_trace.csv --archive \"" +
                                built_archive() + "\" > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
#ifndef _WIN32
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file_bytes(folder.path() + "/err.txt");
#else
    ASSERT_EQ(status, 0);
#endif

    session_options options = quiet_options(folder, "session");
    options.frame_ms = 20;
    options.seed = 7;
    Csession session(options);
    ASSERT_TRUE(session.start()) << session.error();
    while (session.state().laps < 2)
        ASSERT_TRUE(session.step()) << session.error();
    ASSERT_TRUE(session.finish());

    const run_files mine = files_of(options);
    EXPECT_EQ(session.state().laps, 2u);
    EXPECT_EQ(mine.telemetry, read_file_bytes(folder.path() + "/runner.csv"));
    EXPECT_EQ(mine.trace, read_file_bytes(folder.path() + "/runner_trace.csv"));
}

TEST(Session, ResetRepeatsTheRunByteForByte)
{
    Ctemp_dir folder;
    const session_options options = quiet_options(folder, "run");
    const run_files fresh = fresh_run(options, frames_past_a_lap);
    ASSERT_FALSE(fresh.telemetry.empty());

    // Before the first frame the state holds the car where it stands: its
    // start pose, after start() and after a reset alike.
    const auto at_start = [](const frame_record& s)
    {
        EXPECT_EQ(s.x, track_layout::start_pose.x);
        EXPECT_EQ(s.z, track_layout::start_pose.z);
        EXPECT_EQ(s.heading_degrees, track_layout::start_pose.heading_degrees);
    };
    Csession session(options);
    ASSERT_TRUE(session.start()) << session.error();
    at_start(session.state());
    const run_files first = drive(session, frames_past_a_lap);
    EXPECT_GE(session.state().laps, 1u);
    ASSERT_TRUE(session.reset()) << session.error();
    EXPECT_EQ(session.state().frames, 0u);
    EXPECT_EQ(session.state().time_ms, 0u);
    EXPECT_EQ(session.state().laps, 0u);
    at_start(session.state());
    EXPECT_TRUE(session.laps().empty());
    const run_files again = drive(session, frames_past_a_lap);

    EXPECT_EQ(first.telemetry, fresh.telemetry);
    EXPECT_EQ(first.trace, fresh.trace);
    EXPECT_EQ(again.telemetry, fresh.telemetry);
    EXPECT_EQ(again.trace, fresh.trace);
}

TEST(Session, ResetInTheMiddleOfAFrameSequenceStartsOver)
{
    // A reset while the car is under way (not after finish): the sinks are
    // truncated and the next frames repeat the run from its start.
    Ctemp_dir folder;
    const session_options options = quiet_options(folder, "run");
    const run_files fresh = fresh_run(options, 100);

    Csession session(options);
    ASSERT_TRUE(session.start());
    for (int i = 0; i < 333; ++i)
        ASSERT_TRUE(session.step());
    ASSERT_TRUE(session.reset()) << session.error();
    EXPECT_EQ(drive(session, 100).telemetry, fresh.telemetry);
}

TEST(Session, CallerCommandsFromTheBasicLawDriveAsTheBasicAutopilot)
{
    // The caller sees after each step exactly what the autopilot's next call
    // receives; giving back the basic law's output must reproduce its run.
    Ctemp_dir folder;
    const run_files basic = fresh_run(quiet_options(folder, "basic"), frames_past_a_lap);

    session_options options = quiet_options(folder, "caller");
    options.driver = session_driver::caller;
    Csession session(options);
    ASSERT_TRUE(session.start()) << session.error();
    Cbasic_autopilot law;
    for (u32 i = 0; i < frames_past_a_lap; ++i)
    {
        const frame_record& s = session.state();
        autopilot_input input{};
        input.time_ms = s.time_ms + options.frame_ms;
        input.left = s.left;
        input.right = s.right;
        input.front = s.front;
        input.top = s.top;
        input.speed = s.speed;
        f32 output[2] = {0.f, 0.f};
        law.compute(input, output);
        ASSERT_TRUE(session.step(output[0], output[1])) << session.error();
    }
    ASSERT_TRUE(session.finish());
    const run_files caller = files_of(options);
    EXPECT_EQ(caller.telemetry, basic.telemetry);
    EXPECT_EQ(caller.trace, basic.trace);
}

TEST(Session, EqualSeedsGiveEqualRunsAndOtherSeedsOtherNoise)
{
    Ctemp_dir folder;
    const u32 frames = 200;
    const auto run_with_seed = [&](u32 seed, const std::string& name)
    {
        session_options options = quiet_options(folder, name);
        options.seed = seed;
        return fresh_run(options, frames).telemetry;
    };
    session_options unseeded = quiet_options(folder, "unseeded");
    const std::string historical = fresh_run(unseeded, frames).telemetry;

    EXPECT_EQ(run_with_seed(1, "one"), historical);
    const std::string two = run_with_seed(2, "two");
    EXPECT_EQ(run_with_seed(2, "two_again"), two);
    EXPECT_NE(two, historical);
    EXPECT_NE(run_with_seed(3, "three"), two);
    const std::string zero = run_with_seed(0, "zero");
    EXPECT_NE(zero, historical);
    EXPECT_NE(zero, two);
    EXPECT_EQ(run_with_seed(0, "zero_again"), zero);
}

TEST(Session, ResetWithASeedRunsAsASessionStartedWithIt)
{
    // Reseeding in place must leave no trace of the old seed's noise: the
    // run after reset(seed) is the run of a session started with that seed,
    // and a plain reset afterwards keeps the new seed.
    Ctemp_dir folder;
    session_options seven = quiet_options(folder, "seven");
    seven.seed = 7;
    const run_files fresh = fresh_run(seven, frames_past_a_lap);

    const session_options options = quiet_options(folder, "reseeded");
    Csession session(options);
    ASSERT_TRUE(session.start()) << session.error();
    for (int i = 0; i < 250; ++i)
        ASSERT_TRUE(session.step());
    ASSERT_TRUE(session.reset(7)) << session.error();
    EXPECT_EQ(session.options().seed, 7u);
    const run_files reseeded = drive(session, frames_past_a_lap);
    EXPECT_EQ(reseeded.telemetry, fresh.telemetry);
    EXPECT_EQ(reseeded.trace, fresh.trace);

    ASSERT_TRUE(session.reset()) << session.error();
    EXPECT_EQ(drive(session, frames_past_a_lap).telemetry, fresh.telemetry);

    Csession unstarted(options);
    EXPECT_FALSE(unstarted.reset(7));
    EXPECT_EQ(unstarted.options().seed, options.seed);
}

TEST(Session, InterleavedSessionsEachKeepTheirOwnClock)
{
    // Each session keeps its own time: two sessions stepped in turn, at
    // different periods, must each write what they write alone.
    Ctemp_dir folder;
    session_options fast = quiet_options(folder, "fast");
    fast.frame_ms = 5;
    session_options slow = quiet_options(folder, "slow");
    slow.frame_ms = 33;
    slow.seed = 99;
    const run_files fast_alone = fresh_run(fast, 300);
    const run_files slow_alone = fresh_run(slow, 300);

    Csession a(fast);
    Csession b(slow);
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    for (int i = 0; i < 300; ++i)
    {
        ASSERT_TRUE(a.step());
        ASSERT_TRUE(b.step());
    }
    ASSERT_TRUE(a.finish());
    ASSERT_TRUE(b.finish());
    EXPECT_EQ(files_of(fast).telemetry, fast_alone.telemetry);
    EXPECT_EQ(files_of(slow).telemetry, slow_alone.telemetry);
    EXPECT_EQ(files_of(slow).trace, slow_alone.trace);
}

TEST(Session, StateFollowsTheCar)
{
    Ctemp_dir folder;
    Csession session(quiet_options(folder, "state"));
    ASSERT_TRUE(session.start());
    const frame_record& s = session.state();
    EXPECT_EQ(s.time_ms, 0u);
    EXPECT_EQ(s.x, track_layout::start_pose.x);  // not animated yet: where it stands
    for (u32 i = 0; i < frames_past_a_lap; ++i)
        ASSERT_TRUE(session.step());
    const car_state& car = session.car();
    EXPECT_EQ(s.frames, frames_past_a_lap);
    EXPECT_EQ(s.time_ms, frames_past_a_lap * 16);
    EXPECT_EQ(s.x, car.placed_body.getTranslation().X);
    EXPECT_EQ(s.z, car.placed_body.getTranslation().Z);
    EXPECT_EQ(s.heading_degrees, car.rotation.Y);
    EXPECT_GT(s.speed, 1000.f);
    EXPECT_EQ(s.throttle_command, car.throttle_command);
    ASSERT_EQ(session.laps().size(), car.laps.lap_times.size());
    ASSERT_GE(session.laps().size(), 1u);
    EXPECT_EQ(session.laps()[0].time_s, car.laps.lap_times[0]);
    EXPECT_EQ(s.last_lap_s, car.laps.lap_times.back());
    EXPECT_TRUE(s.timing);
    // Nothing of the engine is held once started.
    EXPECT_EQ(session.app(), nullptr);
}

TEST(Session, FailuresAreReportedNotHidden)
{
    Ctemp_dir folder;
    {
        session_options options = quiet_options(folder, "missing");
        options.archive = folder.path() + "/missing.pk3";
        Csession session(options);
        EXPECT_FALSE(session.start());
        EXPECT_NE(session.error().find("start-up failed (archive"), std::string::npos) << session.error();
        EXPECT_FALSE(session.step());
        EXPECT_FALSE(session.reset());
    }
    {
        session_options options = quiet_options(folder, "period");
        options.frame_ms = 0;
        Csession session(options);
        EXPECT_FALSE(session.start());
        EXPECT_NE(session.error().find("frame period"), std::string::npos);
    }
    {
        session_options options = quiet_options(folder, "trace");
        options.trace = folder.path() + "/no/such/folder/trace.csv";
        Csession session(options);
        EXPECT_FALSE(session.start());
        EXPECT_NE(session.error().find("cannot write the trace file"), std::string::npos);
    }
    {
        // No sinks at all is a valid session.
        session_options options = quiet_options(folder, "none");
        options.telemetry.clear();
        options.trace.clear();
        Csession session(options);
        ASSERT_TRUE(session.start()) << session.error();
        EXPECT_TRUE(session.step());
        EXPECT_TRUE(session.finish());
    }
}
TEST(Session, ChangeTrackMovesToMembersMadeInMemoryAndStartsTheSinksAnew)
{
    // The fast track's archive as members in memory, under a name no file has.
    const std::string fast = std::string(REDEZE_BUILD_DIR) + "/tracks/fast.pk3";
    const std::string bytes = read_file_bytes(fast);
    std::string error;
    const std::shared_ptr<const Carchive_contents> read =
        Carchive_contents::check(std::vector<char>(bytes.begin(), bytes.end()), true, true, error);
    ASSERT_TRUE(read) << error;
    const std::shared_ptr<const Carchive_contents> members =
        Carchive_contents::from_members(read->members(), true, true, error);
    ASSERT_TRUE(members) << error;
    const std::string name = "(made)/fast.pk3";
    Ctrack_cache::process().add_members(name, members);

    Ctemp_dir folder;
    session_options moved = quiet_options(folder, "moved");
    Csession session(moved);
    ASSERT_TRUE(session.start()) << session.error();
    for (u32 i = 0; i < 100; ++i)
        ASSERT_TRUE(session.step());
    ASSERT_TRUE(session.change_track(name)) << session.error();
    EXPECT_EQ(session.state().time_ms, 0u);
    EXPECT_EQ(session.options().archive, name);
    const run_files after_moving = drive(session, frames_past_a_lap);

    session_options direct = quiet_options(folder, "direct");
    direct.archive = fast;
    const run_files from_the_file = fresh_run(direct, frames_past_a_lap);
    EXPECT_TRUE(after_moving.telemetry == from_the_file.telemetry);
    EXPECT_TRUE(after_moving.trace == from_the_file.trace);

    // A name whose members nobody holds any more is no track.
    Csession other(quiet_options(folder, "other"));
    ASSERT_TRUE(other.start());
    EXPECT_FALSE(other.change_track("(made)/nothing.pk3"));
    EXPECT_NE(other.error().find("start-up failed (archive '(made)/nothing.pk3')"), std::string::npos)
        << other.error();
    EXPECT_FALSE(other.step()) << "stopped";
}
}  // namespace
