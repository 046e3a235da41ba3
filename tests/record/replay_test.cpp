#include "record/Creplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
// A track without a centre line whose gate is a box around x = 2600; the
// car starts at (8600, -5000) heading 0.
replay_track small_track()
{
    replay_track track;
    track.has_gate = true;
    track.gate = irr::core::aabbox3df(2500.f, 0.f, -5500.f, 2700.f, 100.f, -4500.f);
    track.start_x = 8600.f;
    track.start_y = 25.f;
    track.start_z = -5000.f;
    return track;
}

// 90 frames of 100 ms: away from the gate except in it at the frames listed,
// a race reset (back at the start, at rest, laps 0) at frame 55, the laps
// counted where the run's gate counted them and a contact at frame 35.
recorded_run small_run()
{
    const std::set<int> in_gate = {12, 30, 45, 70, 85};
    recorded_run run;
    run.frame_ms = 100;
    irr::u32 laps = 0;
    for (int k = 1; k <= 90; ++k)
    {
        frame_record f;
        f.frames = k;
        f.time_ms = 100 * k;
        f.x = in_gate.count(k) ? 2600.f : 5000.f;
        f.z = -5000.f;
        f.speed = k == 2 ? 2000.f : 1000.f;
        f.heading_degrees = k >= 3 ? -1.f : 0.f;
        if (k == 31 || k == 46 || k == 86)
            laps += 1;
        if (k == 55)
        {
            laps = 0;
            f.x = 8600.f;
            f.speed = 0.f;
            f.heading_degrees = 0.f;
        }
        f.laps = laps;
        f.contact = k == 35 || k == 36;
        run.frames.push_back(f);
    }
    return run;
}

TEST(Replay, LapTimesValidityAndTheTimingFromTheGateAndTheLapCount)
{
    Creplay replay;
    std::string error;
    ASSERT_TRUE(replay.build(small_run(), small_track(), error)) << error;
    ASSERT_EQ(replay.size(), 91u);
    // Frame 0 at the first frame's place: that is 3.6 m from the start
    // pose, where no first frame goes (a car on a race's grid).
    EXPECT_EQ(replay.frame(0).x, 5000.f);
    EXPECT_EQ(replay.frame(0).time_ms, 0u);
    recorded_run near = small_run();
    near.frames.front().x = 8599.7f;
    Creplay from_the_start;
    ASSERT_TRUE(from_the_start.build(near, small_track(), error)) << error;
    EXPECT_EQ(from_the_start.frame(0).x, 8600.f) << "the track's start pose";

    // Timing starts at frame 13 (the gate sees frame 12's pose, more than a
    // second after the start); laps at 31 and 46; after the reset at 55 the
    // timing starts again at 71, a lap at 86.
    ASSERT_EQ(replay.laps().size(), 3u);
    EXPECT_EQ(replay.laps()[0].frame, 31u);
    EXPECT_EQ(replay.laps()[0].time_s, static_cast<irr::f32>(3100 - 1300) * 0.001f);
    EXPECT_TRUE(replay.laps()[0].valid);
    EXPECT_EQ(replay.laps()[1].time_s, static_cast<irr::f32>(4600 - 3100) * 0.001f);
    EXPECT_FALSE(replay.laps()[1].valid);
    EXPECT_EQ(replay.laps()[2].frame, 86u);
    EXPECT_EQ(replay.laps()[2].time_s, static_cast<irr::f32>(8600 - 7100) * 0.001f);
    EXPECT_FALSE(replay.frame(12).timing);
    EXPECT_TRUE(replay.frame(13).timing);
    EXPECT_EQ(replay.frame(20).lap_elapsed_ms, 700u);
    EXPECT_FALSE(replay.frame(60).timing);
    EXPECT_EQ(replay.frame(50).best_lap_s, replay.laps()[1].time_s);
    EXPECT_EQ(replay.frame(36).contacts, 1u);
    EXPECT_FALSE(replay.frame(50).last_lap_valid);

    // A trace's motion gives the acceleration and yaw rate.
    EXPECT_FLOAT_EQ(replay.frame(2).acceleration, 10000.f);
    EXPECT_FLOAT_EQ(replay.frame(3).yaw_rate, static_cast<irr::f32>(3.14159265358979 / 180 / 0.1));
    EXPECT_EQ(replay.next_contact(0), 35u);
    EXPECT_EQ(replay.next_contact(35), replay.size());
}

TEST(Replay, ThePanelKeepsTheRowsOfTheRaceBeforeAReset)
{
    Creplay replay;
    std::string error;
    ASSERT_TRUE(replay.build(small_run(), small_track(), error)) << error;
    const irr::f32 first = replay.laps()[0].time_s, second = replay.laps()[1].time_s,
                   third = replay.laps()[2].time_s;

    Creplay::panel p = replay.panel_at(10);
    EXPECT_FALSE(p.rows[0].shown);
    EXPECT_FALSE(p.has_best);

    p = replay.panel_at(50);
    EXPECT_TRUE(p.rows[0].shown);
    EXPECT_EQ(p.rows[0].number, 2u);
    EXPECT_EQ(p.rows[0].time_s, second);
    EXPECT_FALSE(p.rows[0].valid);
    EXPECT_EQ(p.rows[1].number, 1u);
    EXPECT_EQ(p.rows[1].time_s, first);
    EXPECT_FALSE(p.rows[2].shown);
    EXPECT_EQ(p.best_s, second);

    // After the reset, before a new lap: the rows and the best as they were.
    p = replay.panel_at(60);
    EXPECT_EQ(p.rows[0].number, 2u);
    EXPECT_EQ(p.rows[1].number, 1u);
    EXPECT_EQ(p.best_s, second);
    // The new race's first lap takes the first row, the old second row stays.
    p = replay.panel_at(86);
    EXPECT_EQ(p.rows[0].number, 1u);
    EXPECT_EQ(p.rows[0].time_s, third);
    EXPECT_TRUE(p.rows[0].valid);
    EXPECT_EQ(p.rows[1].number, 1u);
    EXPECT_EQ(p.rows[1].time_s, first);
    EXPECT_EQ(p.best_s, third);
}

TEST(Replay, ARunWithACentreLineDoesNotPlayOnATrackWithoutOne)
{
    recorded_run run = small_run();
    run.has_centre_line = true;
    Creplay replay;
    std::string error;
    EXPECT_FALSE(replay.build(run, small_track(), error));
    EXPECT_EQ(error,
              "it was recorded on a track with a centre line, and this track has none (another track?)");
}
}  // namespace
