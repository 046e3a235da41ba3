// A session's car drawn from a variation (sim/car_variation.h): the preset
// "none" is the model car byte for byte, the same seed and preset the same
// car, and each parameter reaches the car and changes what it should.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/Capp.h"
#include "session/Csession.h"
#include "sim/Clidar_animator.h"
#include "sim/Clidar_noise.h"
#include "sim/Crobot_animator.h"
#include "sim/lidar_seed.h"
#include "tests/support/headless_app.h"
#include "tests/support/temp_dir.h"

using namespace irr;

namespace
{
session_options options_in(const Ctemp_dir& folder, const std::string& name, u32 seed = 1)
{
    session_options options;
    options.archive = built_archive();
    options.seed = seed;
    options.telemetry = folder.path() + "/" + name + "_telemetry.csv";
    options.trace = folder.path() + "/" + name + "_trace.csv";
    options.console = false;
    return options;
}

vary_request preset(const std::string& name)
{
    vary_request request;
    request.preset = name;
    EXPECT_TRUE(preset_ranges(name, request.ranges));
    return request;
}

// The model car with one parameter fixed at value.
vary_request only(vary_parameter parameter, double value)
{
    vary_request request = preset("none");
    request.ranges[parameter] = {value, value};
    return request;
}

std::string files_after(Csession& session, u32 frames, const std::function<bool(Csession&)>& step)
{
    for (u32 i = 0; i < frames; ++i)
        EXPECT_TRUE(step(session)) << session.error();
    EXPECT_TRUE(session.finish()) << session.error();
    return read_file_bytes(session.options().telemetry) + read_file_bytes(session.options().trace);
}

bool basic_step(Csession& session)
{
    return session.step();
}

// Commands that do not depend on what the car sees, so that cars with other
// sensors drive the same way.
bool blind_step(Csession& session)
{
    const u32 k = session.state().frames;
    return session.step(k % 120 < 60 ? 0.3f : -0.2f, 0.5f);
}

std::string run(const session_options& options, u32 frames,
                const std::function<bool(Csession&)>& step = basic_step)
{
    Csession session(options);
    EXPECT_TRUE(session.start()) << session.error();
    return files_after(session, frames, step);
}

TEST(SessionVary, ThePresetNoneIsNoVariationByteForByte)
{
    Ctemp_dir folder;
    for (u32 seed : {0u, 1u, 7u})
    {
        session_options plain = options_in(folder, "plain", seed);
        session_options none = options_in(folder, "none", seed);
        none.vary = preset("none");
        EXPECT_EQ(run(none, 400), run(plain, 400)) << seed;
    }
}

TEST(SessionVary, TheSameSeedAndPresetGiveTheSameCarAndBytes)
{
    Ctemp_dir folder;
    session_options a = options_in(folder, "a", 3);
    a.vary = preset("harsh");
    session_options b = options_in(folder, "b", 3);
    b.vary = preset("harsh");
    const std::string first = run(a, 400);
    EXPECT_EQ(run(b, 400), first);
    session_options c = options_in(folder, "c", 4);
    c.vary = preset("harsh");
    EXPECT_NE(run(c, 400), first);

    Csession session(a);
    ASSERT_TRUE(session.start()) << session.error();
    ASSERT_TRUE(session.variation());
    variation_ranges harsh;
    preset_ranges("harsh", harsh);
    EXPECT_EQ(session.variation()->drive_gain, draw_car_variation(harsh, 3).drive_gain);
}

TEST(SessionVary, AResetWithASeedDrawsThatSeedsCar)
{
    Ctemp_dir folder;
    session_options started = options_in(folder, "started", 9);
    started.vary = preset("race-day");
    const std::string expected = run(started, 300);

    session_options other = options_in(folder, "other", 2);
    other.vary = preset("race-day");
    Csession session(other);
    ASSERT_TRUE(session.start()) << session.error();
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(session.step());
    ASSERT_TRUE(session.reset(9));
    EXPECT_EQ(files_after(session, 300, basic_step), expected);

    // And back to the model car.
    session.set_variation(std::nullopt);
    ASSERT_TRUE(session.reset(9));
    EXPECT_FALSE(session.variation());
    EXPECT_EQ(files_after(session, 300, basic_step), run(options_in(folder, "plain", 9), 300));
}

// Each parameter set alone on the model car reaches the part it belongs to.
TEST(SessionVary, EachParameterReachesTheCar)
{
    Ctemp_dir folder;
    const struct
    {
        vary_parameter parameter;
        double value;
        std::function<bool(const Csession&)> applied;
    } cases[] = {
        {vary_parameter::drive_gain, 9000,
         [](const Csession& a)
         {
             return a.model()->description.dynamics.drive_gain == 9000.f;
         }},
        {vary_parameter::rolling_resistance, 1000,
         [](const Csession& a)
         {
             return a.model()->description.dynamics.rolling_resistance == 1000.f;
         }},
        {vary_parameter::drag_factor, 2,
         [](const Csession& a)
         {
             return a.model()->description.dynamics.cubic_drag == 4.f;
         }},
        {vary_parameter::turn_radius_per_speed, 0.25,
         [](const Csession& a)
         {
             return a.model()->description.dynamics.turn_radius_per_speed == 0.25f;
         }},
        {vary_parameter::turn_radius_base, 400,
         [](const Csession& a)
         {
             return a.model()->description.dynamics.turn_radius_base == 400.f;
         }},
        {vary_parameter::steering_offset, 0.05,
         [](const Csession& a)
         {
             return a.model()->description.dynamics.steering_offset == 0.05f;
         }},
        {vary_parameter::steering_gain, 0.9,
         [](const Csession& a)
         {
             return a.model()->description.dynamics.steering_gain == 0.9f;
         }},
        {vary_parameter::command_delay_frames, 4,
         [](const Csession& a)
         {
             return a.car().delay.frames() == 4;
         }},
        {vary_parameter::lidar_noise, 80,
         [](const Csession& a)
         {
             return a.model()->description.rangefinders[3].noise_stddev_mm == 80.0;
         }},
        {vary_parameter::lidar_dropout, 0.5,
         [](const Csession& a)
         {
             return a.model()->description.rangefinders[2].dropout == 0.5;
         }},
        {vary_parameter::lidar_bias, -20,
         [](const Csession& a)
         {
             return a.model()->description.rangefinders[0].noise_mean_mm == -20.0;
         }},
        {vary_parameter::lidar_yaw_left, 2,
         [](const Csession& a)
         {
             return a.model()->description.rangefinders[0].rotation.Y != 45.f;
         }},
        {vary_parameter::lidar_yaw_right, 2,
         [](const Csession& a)
         {
             return a.model()->description.rangefinders[1].rotation.Y != -45.f;
         }},
        {vary_parameter::lidar_yaw_front, 2,
         [](const Csession& a)
         {
             return a.model()->description.rangefinders[2].rotation.Y != 0.f;
         }},
        {vary_parameter::lidar_yaw_top, 2,
         [](const Csession& a)
         {
             return a.model()->description.rangefinders[3].rotation != core::vector3df(90.f, 0.f, -60.f);
         }},
    };
    for (const auto& c : cases)
    {
        const char* name = parameter_info(c.parameter).name;
        session_options options = options_in(folder, name);
        options.vary = only(c.parameter, c.value);
        Csession session(options);
        ASSERT_TRUE(session.start()) << name << ": " << session.error();
        EXPECT_EQ(session.model()->description.motion, car_motion::varied) << name;
        EXPECT_TRUE(c.applied(session)) << name << " at start";
        // A reset makes the same car again.
        ASSERT_TRUE(session.reset());
        EXPECT_TRUE(c.applied(session)) << name << " after a reset";
    }
}

// The lidars' readings of a run, frame by frame, Left, Right, Front, Top.
std::vector<std::vector<f32>> readings(session_options options, u32 frames)
{
    options.driver = session_driver::caller;
    Csession session(options);
    EXPECT_TRUE(session.start()) << session.error();
    std::vector<std::vector<f32>> out;
    for (u32 i = 0; i < frames; ++i)
    {
        EXPECT_TRUE(blind_step(session));
        const frame_record& s = session.state();
        out.push_back({s.left, s.right, s.front, s.top});
    }
    return out;
}

TEST(SessionVary, NoiseAndBiasShapeEachEchoFromTheSameNoiseSequence)
{
    Ctemp_dir folder;
    const u32 frames = 300;
    // Without noise the readings are the beams' lengths (the car drives the
    // same way: its commands do not look at them).
    session_options exact = options_in(folder, "exact", 5);
    exact.vary = only(vary_parameter::lidar_noise, 0);
    const std::vector<std::vector<f32>> lengths = readings(exact, frames);

    const struct
    {
        double stddev, bias;
    } cases[] = {{50, 0} /* the model car */, {120, 0}, {50, 30}, {10, -25}};
    for (const auto& c : cases)
    {
        session_options options = options_in(folder, "noisy", 5);
        vary_request request = only(vary_parameter::lidar_noise, c.stddev);
        request.ranges[vary_parameter::lidar_bias] = {c.bias, c.bias};
        options.vary = request;
        const std::vector<std::vector<f32>> noisy = readings(options, frames);
        for (unsigned sensor = 0; sensor < 4; ++sensor)
        {
            // The sensor's own noise, drawn once per echo as the model draws it.
            Clidar_noise noise;
            u32 generator = lidar_generator_start(5, sensor);
            int echoes = 0;
            for (u32 k = 0; k < frames; ++k)
            {
                const f32 length = lengths[k][sensor];
                if (length == 0.f)
                {
                    EXPECT_EQ(noisy[k][sensor], 0.f);
                    continue;
                }
                ++echoes;
                const double n = noise.standard_normal(generator);
                EXPECT_EQ(noisy[k][sensor],
                          static_cast<f32>(n * c.stddev + c.bias + static_cast<double>(length)))
                    << "sensor " << sensor << " frame " << k << " sigma " << c.stddev << " bias " << c.bias;
            }
            // The top lidar sees the arch only now and then.
            EXPECT_GT(echoes, sensor == 3 ? 0 : 100) << sensor;
        }
    }
}

TEST(SessionVary, DropoutsReadZeroAndLeaveTheOtherReadingsAlone)
{
    Ctemp_dir folder;
    const u32 frames = 400;
    const std::vector<std::vector<f32>> model = readings(options_in(folder, "model", 2), frames);
    for (double p : {0.25, 1.0})
    {
        session_options options = options_in(folder, "dropping", 2);
        options.vary = only(vary_parameter::lidar_dropout, p);
        const std::vector<std::vector<f32>> dropped = readings(options, frames);
        int echoes = 0, lost = 0;
        for (u32 k = 0; k < frames; ++k)
            for (unsigned sensor = 0; sensor < 3; ++sensor)
            {
                if (model[k][sensor] == 0.f)
                    continue;
                ++echoes;
                if (dropped[k][sensor] == 0.f)
                    ++lost;
                else
                    EXPECT_EQ(dropped[k][sensor], model[k][sensor]) << "frame " << k << " sensor " << sensor;
            }
        ASSERT_GT(echoes, 400);
        const double rate = static_cast<double>(lost) / echoes;
        if (p == 1.0)
            EXPECT_EQ(lost, echoes);
        else
            EXPECT_NEAR(rate, p, 0.04);
    }
}

TEST(SessionVary, ACommandDelayOfKFramesShiftsTheRunByKFrames)
{
    Ctemp_dir folder;
    const auto speeds = [&](const std::optional<vary_request>& vary)
    {
        session_options options = options_in(folder, "delay");
        options.driver = session_driver::caller;
        options.vary = vary;
        Csession session(options);
        EXPECT_TRUE(session.start()) << session.error();
        std::vector<f32> out;
        for (int i = 0; i < 200; ++i)
        {
            EXPECT_TRUE(blind_step(session));
            out.push_back(session.state().speed);
        }
        return out;
    };
    const std::vector<f32> model = speeds(std::nullopt);
    for (u32 k : {1u, 3u})
    {
        const std::vector<f32> delayed = speeds(only(vary_parameter::command_delay_frames, k));
        for (u32 i = 0; i < k; ++i)
            EXPECT_EQ(delayed[i], 0.f);
        for (std::size_t i = k; i < model.size(); ++i)
            ASSERT_EQ(delayed[i], model[i - k]) << k << " frames, frame " << i;
    }
}

// F2 puts the car back at rest: for the 3 frames of its delay the car acts on
// no command queued before the reset (it stands still; after them it acts on
// what it was given since, as the model car does at once).
TEST(SessionVary, ARaceResetEmptiesTheDelayLine)
{
    Ctemp_dir folder;
    session_options options = options_in(folder, "reset");
    options.driver = session_driver::caller;
    options.vary = only(vary_parameter::command_delay_frames, 3);
    Csession session(options);
    ASSERT_TRUE(session.start()) << session.error();
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(blind_step(session));
    session.reset_race();
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(session.step(0.f, 0.f));
        EXPECT_EQ(session.state().speed, 0.f) << "frame " << i << " after the reset";
    }
}

TEST(SessionVary, ASnapshotCarriesTheCarItsDelayLineAndItsDropouts)
{
    Ctemp_dir folder;
    vary_request request = preset("harsh");
    request.ranges[vary_parameter::command_delay_frames] = {3, 3};
    request.ranges[vary_parameter::lidar_dropout] = {0.2, 0.2};
    session_options options = options_in(folder, "whole", 6);
    options.vary = request;
    Csession whole(options);
    ASSERT_TRUE(whole.start());
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(whole.step());
    session_snapshot snapshot;
    ASSERT_TRUE(whole.snapshot(snapshot)) << whole.error();
    std::string error;
    const std::optional<session_snapshot> copy = session_snapshot::from_bytes(snapshot.to_bytes(), error);
    ASSERT_TRUE(copy) << error;
    std::vector<frame_record> expected;
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_TRUE(whole.step());
        expected.push_back(whole.state());
    }

    // Into a session of the model car: it becomes the snapshot's car.
    Csession other(options_in(folder, "other", 1));
    ASSERT_TRUE(other.start());
    ASSERT_TRUE(other.restore(*copy)) << other.error();
    ASSERT_TRUE(other.variation());
    EXPECT_EQ(other.variation()->drive_gain, whole.variation()->drive_gain);
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_TRUE(other.step());
        const frame_record& s = other.state();
        ASSERT_EQ(s.x, expected[i].x) << i;
        ASSERT_EQ(s.z, expected[i].z) << i;
        ASSERT_EQ(s.left, expected[i].left) << i;
        ASSERT_EQ(s.front, expected[i].front) << i;
        ASSERT_EQ(s.speed, expected[i].speed) << i;
    }

    // Bytes that would make a car outside the bounds are refused.
    session_snapshot bad = snapshot;
    bad.variation.drive_gain = 50000.f;
    EXPECT_FALSE(session_snapshot::from_bytes(bad.to_bytes(), error));
    bad = snapshot;
    std::vector<Ccommand_delay::commands> fewer = bad.car.delay.pending();
    fewer.pop_back();
    bad.car.delay.restore(fewer);
    EXPECT_FALSE(session_snapshot::from_bytes(bad.to_bytes(), error));
}
}  // namespace
