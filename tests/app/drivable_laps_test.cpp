#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "assets/Ctrack_design.h"
#include "sim/Cbasic_autopilot.h"
#include "tests/support/headless_app.h"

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

// The real application on the null driver, switched to the basic autopilot
// with F3 at time 0, then stepped every period_ms until laps_wanted laps are
// timed, the body origin leaves the corridor, or the time limit is reached.
drive_result drive(u32 period_ms, const Ctrack_design& track)
{
    drive_result result;
    Cheadless_app headless;
    Cbasic_autopilot autopilot;
    const bool started = headless.start_quietly();
    EXPECT_TRUE(started);
    if (!started)
        return result;
    Capp& app = *headless.app;
    app.set_autopilot(&autopilot);
    headless.press(KEY_F3);
    EXPECT_TRUE(app.autopilot_active);

    // The lap lines are the application's own console output; kept out of
    // the test log, the laps are read from lap_times instead.
    ::testing::internal::CaptureStdout();
    for (u32 now = period_ms; now <= time_limit_ms; now += period_ms)
    {
        if (!headless.step_at(now))
        {
            ADD_FAILURE() << "device stopped at " << now << " ms";
            break;
        }
        ++result.frames;
        result.end_ms = now;
        const core::vector3df p = app.body_node->getAbsolutePosition();
        const double clearance = track.wall_clearance(p.X, p.Z);
        if (clearance < result.min_clearance)
        {
            result.min_clearance = clearance;
            result.min_clearance_x = p.X;
            result.min_clearance_z = p.Z;
            result.min_clearance_ms = now;
        }
        if (!track.inside_corridor(p.X, p.Z))
        {
            result.left_corridor = true;
            result.exit_x = p.X;
            result.exit_z = p.Z;
            result.exit_ms = now;
            break;
        }
        if (app.lap_times.size() >= laps_wanted)
            break;
    }
    ::testing::internal::GetCapturedStdout();
    for (u32 i = 0; i < app.lap_times.size(); ++i)
        result.lap_times.push_back(app.lap_times[i]);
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
