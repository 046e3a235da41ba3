#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "design/Ctrack_design.h"
#include "sim/Cbasic_autopilot.h"
#include "tests/support/headless_app.h"
#include "tests/support/track_checks.h"

using namespace irr;

namespace
{
const std::size_t laps_wanted = 5;
const u32 period_ms = 16;
// Ten generous minutes per lap: a car that is stuck or circling never ends.
const u32 time_limit_ms = laps_wanted * 10 * 60 * 1000;

// The car's footprint: its wheels reach this far ahead of and behind the
// body origin, and to either side, mm.
const double half_length = 124;
const double half_track = 90;

struct drive_result
{
    std::vector<f32> lap_times;  // s, as the application timed them
    u32 frames = 0;
    bool touched = false;  // a footprint corner left the corridor
    double touch_x = 0, touch_z = 0;
    u32 touch_ms = 0;
    double min_clearance = 1e9;  // closest approach of a footprint corner to a wall, mm
    u32 min_clearance_ms = 0;
};

// The real application on the null driver with the track's archive, the
// basic autopilot switched on with F3 at time 0, stepped every period_ms
// until laps_wanted laps are timed, a corner of the car leaves the corridor,
// or the time runs out.
drive_result drive(const std::string& archive, const Ctrack_design& track)
{
    drive_result result;
    Cheadless_app headless(archive);
    Cbasic_autopilot autopilot;
    const bool started = headless.start_quietly();
    EXPECT_TRUE(started) << archive;
    if (!started)
        return result;
    Capp& app = *headless.app;
    app.set_autopilot(&autopilot);
    headless.press(KEY_F3);

    ::testing::internal::CaptureStdout();
    for (u32 now = period_ms; now <= time_limit_ms; now += period_ms)
    {
        if (!headless.step_at(now))
        {
            ADD_FAILURE() << "device stopped at " << now << " ms";
            break;
        }
        ++result.frames;
        // The body's nose points along (-cos h, -sin h) on the floor; the
        // driver's right of a direction (dx, dz) is (dz, -dx).
        const core::vector3df p = app.body_node->getAbsolutePosition();
        const double h = app.body_node->getRotation().Y * core::DEGTORAD64;
        const double fx = -std::cos(h), fz = -std::sin(h);
        const double rx = fz, rz = -fx;
        for (const double along : {half_length, -half_length})
            for (const double side : {half_track, -half_track})
            {
                const double x = p.X + along * fx + side * rx;
                const double z = p.Z + along * fz + side * rz;
                const double clearance = track.wall_clearance(x, z);
                if (clearance < result.min_clearance)
                {
                    result.min_clearance = clearance;
                    result.min_clearance_ms = now;
                }
                if (!result.touched && !track.inside_corridor(x, z))
                {
                    result.touched = true;
                    result.touch_x = x;
                    result.touch_z = z;
                    result.touch_ms = now;
                }
            }
        if (result.touched || app.lap_times.size() >= laps_wanted)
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
    out << " s; " << r.frames << " frames; closest corner to a wall " << r.min_clearance << " mm at "
        << r.min_clearance_ms << " ms";
    return out.str();
}

class TrackLaps : public ::testing::TestWithParam<track_entry>
{
};

TEST_P(TrackLaps, BasicAutopilotLapsWithoutTouchingAWallAt16Ms)
{
    const track_entry& entry = GetParam();
    const Ctrack_design track(entry.layout);
    const std::string archive = std::string(REDEZE_BUILD_DIR) + "/tracks/" + entry.name + ".pk3";
    const drive_result r = drive(archive, track);
    std::cout << "[ " << entry.name << " ] " << describe(r) << std::endl;
    RecordProperty("lap_times", ::testing::PrintToString(r.lap_times));

    ASSERT_FALSE(r.touched) << entry.name << ": a wheel left the corridor at (" << r.touch_x << ", "
                            << r.touch_z << ") mm at " << r.touch_ms << " ms; " << describe(r);
    ASSERT_GE(r.lap_times.size(), laps_wanted) << describe(r);
    // One gate entry per lap: no lap shorter than the centre line at 7 m/s,
    // and the laps alike.
    const auto [shortest, longest] = std::minmax_element(r.lap_times.begin(), r.lap_times.end());
    EXPECT_GT(*shortest, track.length() / 7000) << describe(r);
    EXPECT_LE(*longest / *shortest, 1.05f) << describe(r);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, TrackLaps, ::testing::ValuesIn(builtin_tracks()),
                         [](const ::testing::TestParamInfo<track_entry>& info)
                         { return track_test_name(info.param.name); });
}  // namespace
