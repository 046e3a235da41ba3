#include "session/session_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "session/Csession.h"
#include "tests/support/headless_app.h"
#include "tests/support/temp_dir.h"

using namespace irr;

namespace
{
const u32 run_frames = 700;  // past the first passage and a completed lap at 16 ms

session_options options_for(session_driver driver, const Ctemp_dir& folder, const std::string& run)
{
    session_options options;
    options.archive = built_archive();
    options.driver = driver;
    if (driver == session_driver::plugin)
        options.plugin = REDEZE_EXAMPLE_AUTOPILOT;
    options.seed = 11;
    options.telemetry = folder.path() + "/" + run + "_telemetry.csv";
    options.trace = folder.path() + "/" + run + "_trace.csv";
    options.console = false;
    return options;
}

// The caller's commands: towards the side with more room, the throttle
// pulsing with the frame count (other drivers ignore them).
bool step_frame(Csession& session)
{
    const frame_record& s = session.state();
    const f32 steering = std::clamp((s.right - s.left) * 0.002f, -1.f, 1.f);
    const f32 throttle = s.frames % 50 < 40 ? 0.6f : 0.1f;
    return session.step(steering, throttle);
}

// The lines of a file from line first on (0 is the first).
std::string lines_from(const std::string& text, std::size_t first)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < first && at != std::string::npos; ++i)
    {
        at = text.find('\n', at);
        if (at != std::string::npos)
            ++at;
    }
    return at == std::string::npos ? std::string() : text.substr(at);
}

struct restore_case
{
    session_driver driver;
    u32 frame;  // where the snapshot is taken
};

std::string case_name(const ::testing::TestParamInfo<restore_case>& info)
{
    static const char* const names[] = {"basic", "plugin", "caller"};
    return std::string(names[static_cast<int>(info.param.driver)]) + "_at_" +
           std::to_string(info.param.frame);
}

class SessionSnapshot : public ::testing::TestWithParam<restore_case>
{
};

// The run that never stopped against a run restored at frame k, in a
// second session on the same track and in the same session after it drove
// on past k: from k on, both write the same bytes.
TEST_P(SessionSnapshot, ARunRestoredAtFrameKWritesTheBytesOfTheRunThatNeverStopped)
{
    const restore_case c = GetParam();
    Ctemp_dir folder;

    session_options whole_options = options_for(c.driver, folder, "whole");
    Csession whole(whole_options);
    ASSERT_TRUE(whole.start()) << whole.error();
    session_snapshot at_k;
    for (u32 i = 0; i < run_frames; ++i)
    {
        if (i == c.frame)
        {
            ASSERT_TRUE(whole.snapshot(at_k)) << whole.error();
        }
        ASSERT_TRUE(step_frame(whole)) << whole.error();
    }
    ASSERT_TRUE(whole.finish());
    const std::string telemetry = read_file_bytes(whole_options.telemetry);
    const std::string trace = read_file_bytes(whole_options.trace);
    ASSERT_GE(whole.laps().size(), 1u);

    // Through bytes, as a snapshot is kept or sent.
    std::string error;
    const std::optional<session_snapshot> kept = session_snapshot::from_bytes(at_k.to_bytes(), error);
    ASSERT_TRUE(kept) << error;

    // Another session on the same track.
    session_options other_options = options_for(c.driver, folder, "other");
    Csession other(other_options);
    ASSERT_TRUE(other.start()) << other.error();
    ASSERT_TRUE(other.restore(*kept)) << other.error();
    EXPECT_EQ(other.state().frames, c.frame);
    while (other.state().frames < run_frames)
        ASSERT_TRUE(step_frame(other)) << other.error();
    ASSERT_TRUE(other.finish());
    EXPECT_EQ(read_file_bytes(other_options.telemetry), lines_from(telemetry, c.frame));
    // After the trace's facts line and header.
    EXPECT_EQ(lines_from(read_file_bytes(other_options.trace), 2), lines_from(trace, 2 + c.frame));
    ASSERT_EQ(other.laps().size(), whole.laps().size());
    for (std::size_t i = 0; i < whole.laps().size(); ++i)
    {
        EXPECT_EQ(other.laps()[i].time_s, whole.laps()[i].time_s);
        EXPECT_EQ(other.laps()[i].valid, whole.laps()[i].valid);
        EXPECT_EQ(other.laps()[i].progress_mm, whole.laps()[i].progress_mm);
    }

    // The same session, taken back after it drove on.
    session_options again_options = options_for(c.driver, folder, "again");
    Csession again(again_options);
    ASSERT_TRUE(again.start()) << again.error();
    for (u32 i = 0; i < c.frame; ++i)
        ASSERT_TRUE(step_frame(again)) << again.error();
    session_snapshot here;
    ASSERT_TRUE(again.snapshot(here)) << again.error();
    for (u32 i = 0; i < 120; ++i)
        ASSERT_TRUE(step_frame(again)) << again.error();
    ASSERT_TRUE(again.restore(here)) << again.error();
    while (again.state().frames < run_frames)
        ASSERT_TRUE(step_frame(again)) << again.error();
    ASSERT_TRUE(again.finish());
    EXPECT_EQ(lines_from(read_file_bytes(again_options.telemetry), c.frame + 120),
              lines_from(telemetry, c.frame));
}

INSTANTIATE_TEST_SUITE_P(
    DriversAndFrames, SessionSnapshot,
    ::testing::Values(restore_case{session_driver::basic, 0}, restore_case{session_driver::basic, 1},
                      restore_case{session_driver::basic, 333}, restore_case{session_driver::basic, 520},
                      restore_case{session_driver::plugin, 1}, restore_case{session_driver::plugin, 333},
                      restore_case{session_driver::caller, 0}, restore_case{session_driver::caller, 333}),
    case_name);

TEST(SessionSnapshotFit, ASnapshotOfAnotherTrackOrFramePeriodIsRefusedAndChangesNothing)
{
    Ctemp_dir folder;
    session_options options = options_for(session_driver::basic, folder, "here");
    Csession here(options);
    ASSERT_TRUE(here.start());
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(here.step());
    const std::string trace_before = read_file_bytes(options.trace);

    session_options elsewhere_options = options_for(session_driver::basic, folder, "elsewhere");
    elsewhere_options.archive = std::string(REDEZE_BUILD_DIR) + "/tracks/technical.pk3";
    Csession elsewhere(elsewhere_options);
    ASSERT_TRUE(elsewhere.start());
    session_snapshot other_track;
    ASSERT_TRUE(elsewhere.snapshot(other_track));

    session_options slower_options = options_for(session_driver::basic, folder, "slower");
    slower_options.frame_ms = 20;
    Csession slower(slower_options);
    ASSERT_TRUE(slower.start());
    session_snapshot other_period;
    ASSERT_TRUE(slower.snapshot(other_period));

    const frame_record before = here.state();
    EXPECT_FALSE(here.restore(other_track));
    EXPECT_NE(here.error().find("another track"), std::string::npos) << here.error();
    EXPECT_FALSE(here.restore(other_period));
    EXPECT_NE(here.error().find("20 ms"), std::string::npos) << here.error();
    EXPECT_EQ(here.state().frames, before.frames);
    EXPECT_EQ(here.state().x, before.x);

    // Left as it was: it drives on as if nothing had been asked of it.
    Csession twin(options_for(session_driver::basic, folder, "twin"));
    ASSERT_TRUE(twin.start());
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(twin.step());
    ASSERT_TRUE(twin.finish());
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(here.step()) << here.error();
    ASSERT_TRUE(here.finish());
    EXPECT_EQ(read_file_bytes(options.trace), read_file_bytes(folder.path() + "/twin_trace.csv"));
}

TEST(SessionSnapshotBytes, SmallAndDamageIsRefused)
{
    Ctemp_dir folder;
    Csession session(options_for(session_driver::basic, folder, "bytes"));
    ASSERT_TRUE(session.start());
    for (int i = 0; i < 700; ++i)
        ASSERT_TRUE(session.step());
    session_snapshot s;
    ASSERT_TRUE(session.snapshot(s));
    const std::string bytes = s.to_bytes();
    // Besides the records of completed laps (4 bytes in the timing, 17 in the judgement, each).
    EXPECT_LE(bytes.size() - 21 * s.car.laps.lap_times.size(), 1024u);

    std::string flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x10;
    std::string foreign = bytes;
    foreign[0] = 'X';
    struct bad_case
    {
        const char* name;
        std::string bytes;
        const char* says;
    };
    const bad_case cases[] = {
        {"empty", "", "not a session snapshot"},
        {"cut short", bytes.substr(0, bytes.size() - 9), "damaged"},
        {"one byte changed", flipped, "checksum"},
        {"not ours", foreign, "not a session snapshot"},
        {"a byte too many", bytes + "x", "damaged"},
    };
    for (const bad_case& c : cases)
    {
        std::string error;
        EXPECT_FALSE(session_snapshot::from_bytes(c.bytes, error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
    std::string error;
    const std::optional<session_snapshot> back = session_snapshot::from_bytes(bytes, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->to_bytes(), bytes);
}
}  // namespace
