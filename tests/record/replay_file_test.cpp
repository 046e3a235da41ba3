#include "record/replay_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "record/replay_record.h"
#include "record/trace_line.h"
#include "tests/support/temp_dir.h"

namespace
{
const std::string trace = trace_header();
const std::string frame1 = "16,8599.708,-5000.000,0.0080,18.240,0.000,0.000,0.000,0.000,0.3,0.0,0,0";
const std::string frame2 = "32,8598.673,-5000.001,0.0635,64.722,1195.785,-12.5,0.000,0.000,1.3,-0.0,0,1";

frame_record a_frame(irr::u32 k)
{
    frame_record f;
    f.time_ms = 16 * k;
    f.x = 8599.708f - k;
    f.z = -5000.f;
    f.heading_degrees = 0.008f * k;
    f.speed = 18.24f * k;
    f.acceleration = 1140.f;
    f.yaw_rate = -0.008679f;
    f.left = 1195.785f;
    f.steering_command = -1.f;
    f.throttle_command = 0.75f;
    f.progress_mm = 0.3 * k;
    f.lateral_mm = -0.01;
    f.contact = k == 2;
    return f;
}

std::string replay_bytes(const std::vector<frame_record>& frames, irr::u32 frame_ms = 16)
{
    replay_header_fields header;
    header.frame_ms = frame_ms;
    header.seed = 7;
    header.track = 0x0123456789abcdefull;
    header.has_centre_line = true;
    header.label = "technical.pk3";
    std::string bytes = replay_header(header);
    for (const frame_record& f : frames)
    {
        unsigned char record[replay_record_bytes];
        write_replay_record(record, f);
        bytes.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    return bytes;
}

// Bytes with the 32-bit value v written little-endian at.
std::string patched(std::string bytes, std::size_t at, irr::u32 v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(v >> (8 * i));
    return bytes;
}

TEST(ReplayFile, ATraceReadsBack)
{
    recorded_run run;
    std::string error, warning;
    ASSERT_TRUE(parse_recorded_run(trace + frame1 + "\n" + frame2 + "\n", run, error, warning)) << error;
    EXPECT_EQ(warning, "");
    EXPECT_EQ(run.frame_ms, 16u);
    EXPECT_TRUE(run.has_centre_line);
    EXPECT_FALSE(run.has_commands);
    ASSERT_EQ(run.frames.size(), 2u);
    EXPECT_EQ(run.frames[1].frames, 2u);
    EXPECT_EQ(run.frames[1].time_ms, 32u);
    EXPECT_EQ(run.frames[1].x, 8598.673f);
    EXPECT_EQ(run.frames[1].right, -12.5f);
    EXPECT_DOUBLE_EQ(run.frames[1].progress_mm, 1.3);
    EXPECT_TRUE(run.frames[1].contact);

    // CR LF line ends, no centre line.
    ASSERT_TRUE(parse_recorded_run(
        trace.substr(0, trace.size() - 1) + "\r\n16,1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5,,,0,0\r\n", run, error,
        warning))
        << error;
    EXPECT_FALSE(run.has_centre_line);
    EXPECT_EQ(run.frames[0].top, 8.5f);
}

TEST(ReplayFile, ATracesFactsLineNamesItsTrack)
{
    const std::string facts = "# track=narrows walls=0123456789abcdef vehicle=model-car\n";
    recorded_run run;
    std::string error, warning;
    ASSERT_TRUE(parse_recorded_run(facts + trace + frame1 + "\n" + frame2 + "\n", run, error, warning))
        << error;
    EXPECT_TRUE(run.knows_track);
    EXPECT_EQ(run.track, 0x0123456789abcdefull);
    EXPECT_EQ(run.label, "narrows");
    EXPECT_EQ(run.track_name, "narrows");
    ASSERT_EQ(run.frames.size(), 2u);
    EXPECT_EQ(run.frames[1].time_ms, 32u);

    // Keys it does not know are left alone; CR LF as in the rest of the file.
    ASSERT_TRUE(parse_recorded_run("# walls=00000000000000ff later=1 track=x\r\n" +
                                       trace.substr(0, trace.size() - 1) + "\r\n" + frame1 + "\r\n",
                                   run, error, warning))
        << error;
    EXPECT_EQ(run.track, 0xffu);
    EXPECT_EQ(run.track_name, "x");

    // A trace without the line, as before it had one, names no track.
    ASSERT_TRUE(parse_recorded_run(trace + frame1 + "\n", run, error, warning)) << error;
    EXPECT_FALSE(run.knows_track);
    EXPECT_EQ(run.track_name, "");

    // Its cut-off last line is counted from the file's first line.
    ASSERT_TRUE(
        parse_recorded_run(facts + trace + frame1 + "\n" + frame2.substr(0, 20), run, error, warning));
    EXPECT_EQ(warning.substr(0, 37), "the file ends in the middle of line 4") << warning;
}

TEST(ReplayFile, AReplayFileReadsBackExactly)
{
    const std::vector<frame_record> frames = {a_frame(1), a_frame(2), a_frame(3)};
    recorded_run run;
    std::string error, warning;
    ASSERT_TRUE(parse_recorded_run(replay_bytes(frames), run, error, warning)) << error;
    EXPECT_EQ(warning, "");
    EXPECT_TRUE(run.has_commands);
    EXPECT_TRUE(run.has_centre_line);
    EXPECT_EQ(run.frame_ms, 16u);
    EXPECT_EQ(run.seed, 7u);
    EXPECT_EQ(run.track, 0x0123456789abcdefull);
    EXPECT_TRUE(run.knows_track);
    EXPECT_EQ(run.label, "technical.pk3");
    EXPECT_EQ(run.track_name, "technical");
    ASSERT_EQ(run.frames.size(), 3u);
    for (std::size_t k = 0; k < frames.size(); ++k)
    {
        const frame_record& a = frames[k];
        const frame_record& b = run.frames[k];
        EXPECT_EQ(b.frames, k + 1);
        EXPECT_EQ(std::memcmp(&a.x, &b.x, sizeof a.x), 0);
        EXPECT_EQ(a.time_ms, b.time_ms);
        EXPECT_EQ(a.heading_degrees, b.heading_degrees);
        EXPECT_EQ(a.speed, b.speed);
        EXPECT_EQ(a.acceleration, b.acceleration);
        EXPECT_EQ(a.yaw_rate, b.yaw_rate);
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.steering_command, b.steering_command);
        EXPECT_EQ(a.throttle_command, b.throttle_command);
        EXPECT_EQ(a.progress_mm, b.progress_mm);
        EXPECT_EQ(a.lateral_mm, b.lateral_mm);
        EXPECT_EQ(a.contact, b.contact);
    }
}

TEST(ReplayFile, ALastFrameCutOffIsLeftOutWithAWarning)
{
    recorded_run run;
    std::string error, warning;
    ASSERT_TRUE(parse_recorded_run(trace + frame1 + "\n" + frame2.substr(0, 20), run, error, warning))
        << error;
    EXPECT_EQ(run.frames.size(), 1u);
    EXPECT_EQ(warning,
              "the file ends in the middle of line 3 (cut off while it was written?); its 1 whole "
              "frames are played");
    const std::string bytes = replay_bytes({a_frame(1), a_frame(2)});
    ASSERT_TRUE(parse_recorded_run(bytes.substr(0, bytes.size() - 7), run, error, warning)) << error;
    EXPECT_EQ(run.frames.size(), 1u);
    EXPECT_EQ(warning,
              "the file ends in the middle of frame 2 (cut off while it was written?); its 1 whole "
              "frames are played");
}

TEST(ReplayFile, WhatIsNotARecordedRunIsRefusedWithItsPlace)
{
    const std::string good = replay_bytes({a_frame(1), a_frame(2)});
    const std::size_t first = replay_fixed_header_bytes + 13;  // the first record
    frame_record fast = a_frame(2);
    fast.steering_command = 1.5f;
    frame_record late = a_frame(2);
    late.time_ms = 48;
    frame_record jump = a_frame(2);
    jump.laps = 2;
    const struct
    {
        std::string bytes;
        std::string error;
    } cases[] = {
        {"", "neither a replay file (redeze-headless --record) nor a trace (--trace)"},
        {"x,y\n1,2\n", "neither a replay file"},
        {trace.substr(0, trace.size() - 1), "neither a replay file"},
        {trace, "no frame: the file has its header and no whole frame after it"},
        {trace + frame1, "no frame"},
        {trace + frame1 + ",0\n", "line 2: 14 fields, the header has 13"},
        {trace + "0" + frame1.substr(2) + "\n",
         "line 2: the first frame's time, 0 ms, is not a frame period"},
        {trace + "1600" + frame1.substr(2) + "\n", "line 2: the first frame's time, 1600 ms"},
        {trace + frame1 + "\n" + "48" + frame2.substr(2) + "\n",
         "line 3: time 48 ms does not follow on: frame 2 of 16 ms is at 32 ms"},
        {trace + "016" + frame1.substr(2) + "\n", "line 2: time_ms '016' is not a whole number"},
        {trace + "16,8599.708,-5000,x,18,0,0,0,0,0.3,0.0,0,0\n", "line 2: heading_deg 'x' is not a decimal"},
        {trace + "16,1e3,-5000,0,18,0,0,0,0,0.3,0.0,0,0\n", "line 2: x_mm '1e3' is not a decimal"},
        {trace + "16,nan,-5000,0,18,0,0,0,0,0.3,0.0,0,0\n", "line 2: x_mm 'nan' is not a decimal"},
        {trace + "16, 1.0,-5000,0,18,0,0,0,0,0.3,0.0,0,0\n", "line 2: x_mm ' 1.0' is not a decimal"},
        {trace + "16,1.,-5000,0,18,0,0,0,0,0.3,0.0,0,0\n", "line 2: x_mm '1.' is not a decimal"},
        {trace + "16,1,-5000,0,-18,0,0,0,0,0.3,0.0,0,0\n", "line 2: speed_mm_s -18 is out of its range"},
        {trace + "16,1,-5000,0,18,0,0,0,0,0.3,,0,0\n", "line 2: lateral_mm '' is not a decimal"},
        {trace + frame1 + "\n" + "32,1,-5000,0,18,0,0,0,0,,,0,0\n",
         "line 3: progress_mm and lateral_mm are empty, the first frame has them"},
        {trace + "16,1,-5000,0,18,0,0,0,0,,,0,0\n32,1,-5000,0,18,0,0,0,0,5,5,0,0\n",
         "line 3: progress_mm and lateral_mm are given, the first frame has none"},
        {trace + "16,1,-5000,0,18,0,0,0,0,,,2,0\n", "line 2: the lap count goes from 0 to 2"},
        {trace + "16,1,-5000,0,18,0,0,0,0,,,-1,0\n", "line 2: lap '-1' is not a whole number"},
        {trace + "16,1,-5000,0,18,0,0,0,0,,,0,2\n", "line 2: contact '2' is neither 0 nor 1"},
        {"# track=x walls=12\n" + trace + frame1 + "\n",
         "line 1: the facts line's walls '12' are not 16 hex digits"},
        {"# track=x walls=0123456789ABCDEF\n" + trace + frame1 + "\n", "line 1: the facts line's walls"},
        {"# track x\n" + trace + frame1 + "\n", "line 1: the facts line's word 'track' is not KEY=VALUE"},
        {"# track=x\n" + frame1 + "\n", "neither a replay file"},
        {"# track=x\n", "neither a replay file"},
        {"# track=x\n" + trace, "no frame"},
        {"# track=x\n" + trace + "0" + frame1.substr(2) + "\n",
         "line 3: the first frame's time, 0 ms, is not a frame period"},
        {good.substr(0, 40), "its header is cut short (40 bytes)"},
        {patched(good, 20, 64), "a replay file of another version (records of 64 bytes, flags 1)"},
        {patched(good, 40, 6), "a replay file of another version (records of 80 bytes, flags 6)"},
        {patched(good, 44, 5000), "its header is damaged (a label of 5000 bytes"},
        {patched(good, 16, 50), "its header is damaged (a label of 13 bytes, records from byte 50)"},
        {patched(good, 24, 0), "its frame period, 0 ms, is not one (1 to 1000 ms)"},
        {patched(good, 24, 32), "frame 1: time 16 ms does not follow on: frame 1 of 32 ms is at 32 ms"},
        {patched(good, first + 56, 2), "frame 1: its record is damaged"},
        {patched(good, first + 60, 1), "frame 1: its record is damaged"},
        {patched(good, first + 4, 0x7fc00000u), "frame 1: x_mm nan is out of its range"},
        {replay_bytes({a_frame(1), fast}), "frame 2: steering 1.5 is out of its range"},
        {replay_bytes({a_frame(1), late}), "frame 2: time 48 ms does not follow on"},
        {replay_bytes({a_frame(1), jump}), "frame 2: the lap count goes from 0 to 2"},
        {replay_bytes({}), "no frame"},
    };
    for (const auto& c : cases)
    {
        recorded_run run;
        run.frame_ms = 99;
        std::string error, warning;
        EXPECT_FALSE(parse_recorded_run(c.bytes, run, error, warning)) << c.error;
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(run.frame_ms, 99u) << "the run was changed";
    }
}

TEST(ReplayFile, AFileThatCannotBeReadIsNamed)
{
    Ctemp_dir folder;
    recorded_run run;
    std::string error, warning;
    const std::string missing = folder.path() + "/missing.replay";
    EXPECT_FALSE(read_recorded_run(missing, run, error, warning));
    EXPECT_EQ(error, "replay '" + missing + "': cannot be read: No such file or directory");
    EXPECT_FALSE(read_recorded_run(folder.path(), run, error, warning));
    EXPECT_EQ(error, "replay '" + folder.path() + "': is a folder, not a file");
    const std::string bad = folder.write("bad.csv", trace + "16,1\n");
    EXPECT_FALSE(read_recorded_run(bad, run, error, warning));
    EXPECT_EQ(error, "replay '" + bad + "': line 2: 2 fields, the header has 13");
    const std::string cut = folder.write("cut.csv", trace + frame1 + "\n32,1");
    EXPECT_TRUE(read_recorded_run(cut, run, error, warning)) << error;
    EXPECT_EQ(warning.substr(0, cut.size() + 11), "replay '" + cut + "': ");
}
}  // namespace
