#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "design/Ctrack_design.h"
#include "session/Csession.h"
#include "tests/support/headless_app.h"
#include "tests/support/temp_dir.h"

using namespace irr;

namespace
{
const std::size_t laps_wanted = 5;
// Ten times a generous minute per lap: a car that is merely slow still
// finishes, one that is stuck or circling does not.
const u32 time_limit_ms = 10 * laps_wanted * 60 * 1000;

struct drive_result
{
    std::vector<f32> lap_times;  // s, as the application timed them
    u32 frames = 0;
    u32 end_ms = 0;  // device time of the last frame
    bool left_corridor = false;
    double exit_x = 0, exit_z = 0;  // body origin when it first left, mm
    u32 exit_ms = 0;
    double min_clearance = 1e9;  // closest approach of the body origin to a wall, mm
    double min_clearance_x = 0, min_clearance_z = 0;
    u32 min_clearance_ms = 0;
};

// A session of the basic autopilot (switched on at time 0), stepped every
// period_ms until laps_wanted laps are timed, the body origin leaves the
// corridor, or the time limit is reached.
drive_result drive(u32 period_ms, const Ctrack_design& track)
{
    drive_result result;
    Ctemp_dir folder;
    session_options options;
    options.archive = built_archive();
    options.frame_ms = period_ms;
    options.telemetry = folder.path() + "/telemetry.csv";
    // The lap lines are the application's own console output; kept out of
    // the test log, the laps are read from the session instead.
    options.console = false;
    Csession session(options);
    const bool started = session.start();
    EXPECT_TRUE(started) << session.error();
    if (!started)
        return result;

    while (session.state().time_ms + period_ms <= time_limit_ms)
    {
        if (!session.step())
        {
            ADD_FAILURE() << session.error() << " at " << session.state().time_ms << " ms";
            break;
        }
        const frame_record& s = session.state();
        ++result.frames;
        result.end_ms = s.time_ms;
        const double clearance = track.wall_clearance(s.x, s.z);
        if (clearance < result.min_clearance)
        {
            result.min_clearance = clearance;
            result.min_clearance_x = s.x;
            result.min_clearance_z = s.z;
            result.min_clearance_ms = s.time_ms;
        }
        if (!track.inside_corridor(s.x, s.z))
        {
            result.left_corridor = true;
            result.exit_x = s.x;
            result.exit_z = s.z;
            result.exit_ms = s.time_ms;
            break;
        }
        if (s.laps >= laps_wanted)
            break;
    }
    for (const session_lap& lap : session.laps())
        result.lap_times.push_back(lap.time_s);
    return result;
}

std::string describe(const drive_result& r)
{
    std::ostringstream out;
    out << "laps:";
    for (f32 t : r.lap_times)
        out << " " << t;
    out << " s; " << r.frames << " frames up to " << r.end_ms << " ms; closest to a wall " << r.min_clearance
        << " mm at (" << r.min_clearance_x << ", " << r.min_clearance_z << ") at " << r.min_clearance_ms
        << " ms";
    return out.str();
}

class DrivableLaps : public ::testing::TestWithParam<u32>
{
protected:
    // Shared by all periods: building the design samples every arc.
    static const Ctrack_design& track()
    {
        static const Ctrack_design design;
        return design;
    }
};

TEST_P(DrivableLaps, BasicAutopilotDrivesEvenLapsInsideTheWalls)
{
    const u32 period_ms = GetParam();
    const drive_result r = drive(period_ms, track());
    std::cout << "[ period " << period_ms << " ms ] " << describe(r) << std::endl;
    RecordProperty("lap_times", ::testing::PrintToString(r.lap_times));

    ASSERT_FALSE(r.left_corridor) << "period " << period_ms << " ms: body origin left the corridor at ("
                                  << r.exit_x << ", " << r.exit_z << ") mm at " << r.exit_ms << " ms; "
                                  << describe(r);
    ASSERT_GE(r.lap_times.size(), laps_wanted) << describe(r);
    const auto [shortest, longest] = std::minmax_element(r.lap_times.begin(), r.lap_times.end());
    EXPECT_LE(*longest / *shortest, 1.05f) << describe(r);
}

TEST_P(DrivableLaps, SamePeriodGivesIdenticalLapTimes)
{
    const u32 period_ms = GetParam();
    const drive_result first = drive(period_ms, track());
    const drive_result second = drive(period_ms, track());
    ASSERT_FALSE(first.lap_times.empty()) << describe(first);
    EXPECT_EQ(first.lap_times, second.lap_times);
    EXPECT_EQ(first.frames, second.frames);
}

INSTANTIATE_TEST_SUITE_P(FramePeriods, DrivableLaps, ::testing::Values(5u, 16u, 33u, 50u),
                         [](const ::testing::TestParamInfo<u32>& info)
                         { return std::to_string(info.param) + "ms"; });
}  // namespace
