// The car's plain frame step (car/car_step.h) against the scene graph's:
// the windowed program's application stepping the same car on the same
// track (tests/support/Creference_session.h), frame by frame, every value
// of the car bit for bit: pose, motion, commands, readings, lap timing.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/Capp.h"
#include "car/car_step.h"
#include "session/Ctrack_cache.h"
#include "sim/Cbasic_autopilot.h"
#include "sim/Cfront_wheel_animator.h"
#include "sim/Clidar_animator.h"
#include "sim/Crobot_animator.h"
#include "tests/support/Creference_session.h"
#include "tests/support/headless_app.h"

using namespace irr;

namespace
{
bool same_bits(f32 a, f32 b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The plain car beside the reference's application, compared field by field.
::testing::AssertionResult same_car(const Capp& app, const car_state& s)
{
    const Clidar_animator* const lidars[4] = {app.lidar_left, app.lidar_right, app.lidar_front,
                                              app.lidar_top};
    const struct
    {
        const char* what;
        f32 scene, plain;
    } values[] = {
        {"x", app.body_node->getPosition().X, s.position.X},
        {"y", app.body_node->getPosition().Y, s.position.Y},
        {"z", app.body_node->getPosition().Z, s.position.Z},
        {"heading", app.body_node->getRotation().Y, s.rotation.Y},
        {"throttle", app.robot_animator->throttle, s.throttle},
        {"steering", app.robot_animator->steering, s.steering},
        {"speed", app.robot_animator->speed, s.speed},
        {"acceleration", app.robot_animator->acceleration, s.acceleration},
        {"yaw rate", app.robot_animator->yaw_rate, s.yaw_rate},
        {"wheels", app.front_left_wheel_animator->steering, s.wheel_steering},
        {"steering command", app.steering_command, s.steering_command},
        {"throttle command", app.throttle_command, s.throttle_command},
        {"left", lidars[0]->distance, s.rangefinders[0].distance},
        {"right", lidars[1]->distance, s.rangefinders[1].distance},
        {"front", lidars[2]->distance, s.rangefinders[2].distance},
        {"top", lidars[3]->distance, s.rangefinders[3].distance},
        {"best lap", app.best_lap_seconds, s.laps.best_lap_seconds},
    };
    for (const auto& v : values)
        if (!same_bits(v.scene, v.plain))
            return ::testing::AssertionFailure() << v.what << ": scene " << v.scene << ", plain " << v.plain;
    for (int i = 0; i < 4; ++i)
        if (lidars[i]->generator != s.rangefinders[i].generator ||
            lidars[i]->noise.saved_available != s.rangefinders[i].saved_available)
            return ::testing::AssertionFailure() << "lidar " << i << "'s noise state";
    if (app.lap_count != s.laps.lap_count || app.in_gate != s.laps.in_gate ||
        app.first_crossing != s.laps.first_crossing || app.last_crossing_ms != s.laps.last_crossing_ms)
        return ::testing::AssertionFailure() << "lap timing";
    if (app.robot_animator->last_update_ms != s.last_update_ms)
        return ::testing::AssertionFailure() << "last update";
    return ::testing::AssertionSuccess();
}

struct step_case
{
    const char* track;  // "" for sim.pk3, else a built track's name
    irr::u32 frame_ms;
    irr::u32 seed;
    const char* vary;  // a preset, "" for none
    irr::u32 frames;
};

std::string archive_of(const step_case& c)
{
    return *c.track ? std::string(REDEZE_BUILD_DIR) + "/tracks/" + c.track + ".pk3" : built_archive();
}

class CarStep : public ::testing::TestWithParam<step_case>
{
};

TEST_P(CarStep, MatchesTheSceneGraphFrameByFrame)
{
    const step_case& c = GetParam();
    session_options options;
    options.archive = archive_of(c);
    options.frame_ms = c.frame_ms;
    options.seed = c.seed;
    options.console = false;
    if (*c.vary)
    {
        options.vary = vary_request();
        options.vary->preset = c.vary;
        ASSERT_TRUE(preset_ranges(c.vary, options.vary->ranges));
    }
    Creference_session reference(options);
    ASSERT_TRUE(reference.start()) << reference.error();

    std::string error;
    const std::shared_ptr<const Ctrack> track = Ctrack_cache::process().track(options.archive, error);
    ASSERT_TRUE(track) << error;
    const car_description car = options.vary ? described_car(draw_car_variation(options.vary->ranges, c.seed))
                                             : model_car_description();
    const car_geometry geometry = geometry_of(car);
    const car_world world = track_world(*track);
    Cbasic_autopilot autopilot;
    car_state state = starting_car(car, options.start, c.seed);
    start_autopilot(state, 0, &autopilot);
    ASSERT_TRUE(same_car(reference.app(), state));

    u32 laps = 0;
    for (u32 k = 1; k <= c.frames; ++k)
    {
        ASSERT_TRUE(reference.step());
        const lap_event lap =
            car_step(car, geometry, world, state, k * c.frame_ms, {nullptr, &autopilot}).passage;
        ASSERT_TRUE(same_car(reference.app(), state)) << "frame " << k;
        ASSERT_EQ(lap.what, reference.passage().what) << "frame " << k;
        laps = state.laps.lap_count;
    }
    EXPECT_GT(laps, 0u) << "the run should time laps";
}

INSTANTIATE_TEST_SUITE_P(Tracks, CarStep,
                         ::testing::Values(step_case{"", 16, 1, "", 2500}, step_case{"", 5, 7, "", 6000},
                                           step_case{"", 16, 3, "harsh", 2500},
                                           step_case{"technical", 16, 1, "", 3000},
                                           step_case{"narrows", 33, 2, "race-day", 1500}),
                         [](const ::testing::TestParamInfo<step_case>& info)
                         {
                             std::string name =
                                 std::string(*info.param.track ? info.param.track : "sim") + "_" +
                                 std::to_string(info.param.frame_ms) + "ms_seed" +
                                 std::to_string(info.param.seed) +
                                 (*info.param.vary ? std::string("_") + info.param.vary : std::string());
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });
}  // namespace
