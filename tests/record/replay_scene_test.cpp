#include "record/Creplay_scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Capp.h"
#include "record/Creplay.h"
#include "record/replay_file.h"
#include "record/trace_line.h"
#include "session/Csession.h"
#include "session/window_car.h"
#include "sim/Cbasic_autopilot.h"
#include "sim/Clidar_animator.h"
#include "sim/Crobot_animator.h"
#include "tests/support/headless_app.h"
#include "tests/support/temp_dir.h"

using namespace irr;

namespace
{
// Everything the window shows in text at one frame: the speed, the lap
// rows, the best time and the judgement's marks.
std::vector<std::string> panel_texts(const Capp& app)
{
    std::vector<std::string> texts;
    for (gui::IGUIStaticText* text :
         {app.speed_value_text, app.lap_name_text_1, app.lap_time_text_1, app.lap_name_text_2,
          app.lap_time_text_2, app.lap_name_text_3, app.lap_time_text_3, app.best_time_text})
        texts.push_back(core::stringc(text->getText()).c_str());
    texts.push_back(app.wall_text && app.wall_text->isVisible() ? "WALL" : "");
    for (gui::IGUIStaticText* mark : app.lap_mark_texts)
        texts.push_back(mark ? core::stringc(mark->getText()).c_str() : "");
    return texts;
}

// The frame as the application shows it, in the trace's words: the pose of
// the car's node, the speed the panel reads, the readings of the lidars.
std::string shown_line(const Capp& app, const frame_record& replayed, bool has_centre_line)
{
    frame_record f = replayed;
    const core::vector3df position = app.body_node->getAbsolutePosition();
    f.x = position.X;
    f.z = position.Z;
    f.heading_degrees = app.body_node->getRotation().Y;
    f.speed = app.robot_animator->speed;
    f.left = app.lidar_left->distance;
    f.right = app.lidar_right->distance;
    f.front = app.lidar_front->distance;
    f.top = app.lidar_top->distance;
    return trace_line(f, has_centre_line);
}

// What the run showed at each frame, step by step.
struct run_view
{
    std::vector<std::string> lines;
    std::vector<std::vector<std::string>> panels;
    std::vector<f32> steering;
};

// A session driven by the basic autopilot's law, steered hard right for a
// moment in its first lap so that it touches a wall: laps that count and
// one that does not, a WALL mark, a contact to jump to.
run_view drive(const session_options& options, u32 frames)
{
    Csession session(options);
    EXPECT_TRUE(session.start()) << session.error();
    // The window that shows the run: an application posed from the car's
    // state each frame, as a window session draws it.
    Cheadless_app window(options.archive);
    EXPECT_TRUE(window.start_quietly());
    Cbasic_autopilot law;
    run_view seen;
    for (u32 k = 1; k <= frames; ++k)
    {
        const frame_record& s = session.state();
        autopilot_input input{0, s.time_ms, s.left, s.right, s.front, s.top, s.speed, 0.f, 0.f};
        f32 out[2] = {0.f, 0.f};
        law.compute(input, out);
        if (k >= 100 && k < 140)
            out[0] = 1.f;
        EXPECT_TRUE(session.step(out[0], out[1])) << session.error();
        Capp& app = *window.app;
        // The window's panel and judgement of this frame, as a window session draws them.
        show_car(app, session.car());
        app.update_panel();
        const std::vector<session_lap>& laps = session.laps();
        bool valid[3] = {true, true, true};
        const u32 shown = laps.size() < 3 ? static_cast<u32>(laps.size()) : 3;
        for (u32 row = 0; row < shown; ++row)
            valid[row] = laps[laps.size() - 1 - row].valid;
        app.show_judgement(session.state().contact, valid, shown);
        seen.lines.push_back(trace_line(session.state(), session.has_centre_line()));
        seen.panels.push_back(panel_texts(app));
        seen.steering.push_back(session.state().steering_command);
    }
    EXPECT_TRUE(session.finish()) << session.error();
    return seen;
}

TEST(ReplayScene, EveryFrameOfTheReplayShowsWhatTheRunShowed)
{
    Ctemp_dir folder;
    session_options options;
    options.archive = built_archive();
    options.driver = session_driver::caller;
    options.console = false;
    options.trace = folder.path() + "/trace.csv";
    options.replay = folder.path() + "/run.replay";
    // Past two passages through the arch: the timing's start and a lap.
    const u32 frames = 620;
    const run_view run = drive(options, frames);

    Cheadless_app viewer;
    ASSERT_TRUE(viewer.start_quietly());
    Capp& app = *viewer.app;
    Creplay_scene scene(app);
    for (const std::string& file : {options.replay, options.trace})
    {
        SCOPED_TRACE(file);
        recorded_run recorded;
        std::string error, warning;
        ASSERT_TRUE(read_recorded_run(file, recorded, error, warning)) << error;
        EXPECT_EQ(warning, "");
        Creplay replay;
        ASSERT_TRUE(replay.build(recorded, scene.track(), error)) << error;
        ASSERT_EQ(replay.size(), frames + 1u);
        ASSERT_FALSE(replay.laps().empty());
        EXPECT_FALSE(replay.laps().front().valid);
        EXPECT_LT(replay.next_contact(0), replay.size());

        // Played backwards first: what a frame shows must not depend on
        // the frames shown before it.
        for (std::size_t k = frames; k >= 1; --k)
        {
            scene.show(replay, k);
            app.update_panel();
            const std::size_t i = k - 1;
            ASSERT_EQ(shown_line(app, replay.frame(k), replay.has_centre_line()), run.lines[i])
                << "frame " << k;
            ASSERT_EQ(panel_texts(app), run.panels[i]) << "frame " << k;
            if (replay.has_commands())
            {
                ASSERT_NEAR(app.steering_command, run.steering[i], 1e-6) << "frame " << k;
            }
            app.draw_frame();
        }
    }
}
}  // namespace

namespace
{
TEST(ReplayScene, ARunFitsItsOwnTrackAndNoOther)
{
    Ctemp_dir folder;
    session_options options;
    options.archive = std::string(REDEZE_BUILD_DIR) + "/tracks/technical.pk3";
    options.console = false;
    options.trace = folder.path() + "/technical.csv";
    {
        Csession session(options);
        ASSERT_TRUE(session.start()) << session.error();
        for (int k = 0; k < 400; ++k)
            ASSERT_TRUE(session.step()) << session.error();
        ASSERT_TRUE(session.finish()) << session.error();
    }
    recorded_run recorded;
    std::string error, warning;
    ASSERT_TRUE(read_recorded_run(options.trace, recorded, error, warning)) << error;

    Cheadless_app technical(options.archive);
    ASSERT_TRUE(technical.start_quietly());
    Creplay own;
    EXPECT_TRUE(own.build(recorded, Creplay_scene(*technical.app).track(), error)) << error;

    // The trace names its walls: another track's are refused at once.
    Cheadless_app first_track;
    ASSERT_TRUE(first_track.start_quietly());
    Creplay other;
    EXPECT_TRUE(recorded.knows_track);
    EXPECT_EQ(recorded.track_name, "technical");
    EXPECT_FALSE(other.build(recorded, Creplay_scene(*first_track.app).track(), error));
    EXPECT_NE(error.find("it was recorded on another track ('technical'): its walls are not this track's"),
              std::string::npos)
        << error;

    // A trace written before traces had their facts line: found out by its
    // positions along the centre line.
    const std::string text = read_file_bytes(options.trace);
    ASSERT_EQ(text.substr(0, 2), "# ");
    recorded_run older;
    ASSERT_TRUE(parse_recorded_run(text.substr(text.find('\n') + 1), older, error, warning)) << error;
    EXPECT_FALSE(older.knows_track);
    EXPECT_TRUE(own.build(older, Creplay_scene(*technical.app).track(), error)) << error;
    EXPECT_FALSE(other.build(older, Creplay_scene(*first_track.app).track(), error));
    EXPECT_NE(error.find("it does not fit this track: at frame "), std::string::npos) << error;
}
}  // namespace
