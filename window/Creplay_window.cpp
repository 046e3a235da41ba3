#include "window/Creplay_window.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <vector>

#include <GL/gl.h>

#include "app/Capp.h"
#include "files/run_files.h"
#include "options/option_values.h"
#include "options/track_lookup.h"
#include "process/stop_request.h"
#include "record/Creplay_scene.h"
#include "record/replay_file.h"
#include "session/null_application.h"
#include "text/decimal_text.h"
#include "window/Cvideo_pipe.h"
#include "window/fixed_step_loop.h"
#include "window/video_progress.h"

using namespace irr;

namespace
{
void report_error(const std::string& message)
{
    std::cout << std::flush;
    std::cerr << "redeze: " << printable(message) << std::endl;
}

std::string millimetres(f32 value)
{
    std::string text;
    append_fixed(text, value, 0);
    return text;
}

// The recorded readings and what the file holds, under the player's status.
std::string readings_of(const Creplay& replay, std::size_t k)
{
    const frame_record& f = replay.frame(k);
    return "   readings " + millimetres(f.left) + " / " + millimetres(f.right) + " / " +
           millimetres(f.front) + " / " + millimetres(f.top) + " mm" +
           (replay.has_commands() ? "" : "   (a trace: no commands)");
}

bool is_minus(const SEvent::SKeyInput& key)
{
    return key.Key == KEY_MINUS || key.Key == KEY_SUBTRACT || key.Char == L'-';
}

bool is_plus(const SEvent::SKeyInput& key)
{
    return key.Key == KEY_PLUS || key.Key == KEY_ADD || key.Char == L'+' || key.Char == L'=';
}
}  // namespace

Creplay_window::Creplay_window(const window_options& given, const std::string& argv0)
    : options(given), program_path(argv0)
{
}

Creplay_window::~Creplay_window()
{
    scene.reset();
    app.reset();
}

int Creplay_window::run()
{
    std::string error;
    if (!load(error))
    {
        report_error(error);
        return window_exit_failed;
    }
    // The archive the replays are played on is known now: the video may not
    // be it either (files/run_files.h).
    if (!check_run_files({{"the replay's archive", archive, file_use::input},
                          {"--video", options.video, file_use::whole_output}},
                         error))
    {
        report_error(error);
        return window_exit_bad_arguments;
    }
    if (!options.video.empty() &&
        (!Cvideo_pipe::ffmpeg_found(error) || !Cvideo_pipe::writable(options.video, error)))
    {
        report_error(error);
        return window_exit_failed;
    }
    if (!open_window())
        return window_exit_failed;
    return options.video.empty() ? play() : write_video();
}

std::string Creplay_window::archive_for(const recorded_run& run, std::string& error) const
{
    if (!options.archive.empty() || !options.track.empty())
        return named_archive(options.archive, options.track, program_path, error);
    // A replay file names the archive it was recorded on, a trace its
    // track: the build's track of that name, else the user's, else the
    // first track, as without options.
    if (!run.track_name.empty())
    {
        std::string no_such_track;
        const std::string found =
            track_archive_in(track_folders_for(program_path), run.track_name, no_such_track);
        if (!found.empty())
            return found;
    }
    return "sim.pk3";
}

bool Creplay_window::load(std::string& error)
{
    // Every car's file first: the first names the track.
    std::vector<recorded_run> runs(options.replays.size());
    for (std::size_t car = 0; car < runs.size(); ++car)
    {
        std::string warning;
        if (!read_recorded_run(options.replays[car], runs[car], error, warning))
            return false;
        if (!warning.empty())
            report_error("warning: " + warning);
        if (runs[car].frame_ms != runs[0].frame_ms)
        {
            error = "replay '" + options.replays[car] + "': frames of " + std::to_string(runs[car].frame_ms) +
                    " ms, and '" + options.replays[0] + "' has frames of " +
                    std::to_string(runs[0].frame_ms) + " ms: not one race";
            return false;
        }
    }
    const std::string& first = options.replays[0];
    archive = archive_for(runs[0], error);
    if (archive.empty())
        return false;
    std::error_code unreadable;
    if (!std::filesystem::is_regular_file(archive, unreadable))
    {
        error = "replay '" + first + "': no track archive '" + archive + "' to play it on";
        return false;
    }

    // The track's facts from an application without a window, so that a
    // replay of another track is refused before one opens.
    std::ostream silent(nullptr);
    Capp_options probe_options = null_application_options(archive);
    probe_options.telemetry = "";
    probe_options.render = false;
    probe_options.console = &silent;
    Capp probe(probe_options);
    if (!probe.init())
    {
        error = "replay '" + first + "': the track archive '" + archive + "' does not start";
        return false;
    }
    const Creplay_scene facts(probe);
    replays.resize(runs.size());
    std::size_t frames = 0;
    for (std::size_t car = 0; car < runs.size(); ++car)
    {
        if (!replays[car].build(std::move(runs[car]), facts.track(), error))
        {
            error = "replay '" + options.replays[car] + "': " + error +
                    "; play it on its track with --track NAME or --archive FILE";
            return false;
        }
        frames = std::max(frames, replays[car].size());
    }
    player.reset(new Creplay_player(frames, replays[0].frame_ms()));
    return true;
}

bool Creplay_window::open_window()
{
    Capp_options window_options;
    window_options.archive = archive.c_str();
    window_options.telemetry = "";
    app.reset(new Capp(window_options));
    if (!app->init())
    {
        std::cout << "Init failed!\n" << std::endl;
        return false;
    }
    app->set_autopilot(nullptr);
    app->autopilot_active = false;
    app->device->setEventReceiver(this);
    if (options.onboard_camera)
        app->smgr->setActiveCamera(app->onboard_camera);
    scene.reset(new Creplay_scene(*app));
    // The player's line at the window's foot.
    status_text =
        app->guienv->addStaticText(L"", core::recti(10, 955, 1790, 995), false, false, nullptr, -1, false);
    status_text->setOverrideColor(video::SColor(255, 255, 255, 255));
    if (app->font_small)
        status_text->setOverrideFont(app->font_small);
    if (replays.size() > 1)
        std::cout << "replay: a race of " << replays.size() << " cars; the panel follows car 1" << std::endl;
    std::cout << "replay: " << options.replays[0] << ", " << replay().size() - 1 << " frames of "
              << replay().frame_ms() << " ms on " << archive << std::endl;
    return true;
}

void Creplay_window::show(std::size_t k, const std::string& status)
{
    // A car whose file ends before the others' stays at its last frame.
    const auto frame_of = [k](const Creplay& car)
    {
        return std::min(k, car.size() - 1);
    };
    scene->show(replay(), frame_of(replay()));
    std::vector<const frame_record*> others;
    for (std::size_t car = 1; car < replays.size(); ++car)
        others.push_back(&replays[car].frame(frame_of(replays[car])));
    if (!others.empty())
        scene->show_others(others);
    status_text->setText(core::stringw((status + readings_of(replay(), frame_of(replay()))).c_str()).c_str());
    app->draw_frame();
}

void Creplay_window::report(const std::string& what)
{
    std::cout << "replay: " << what << (what.empty() ? "" : ": ") << player->status() << std::endl;
}

int Creplay_window::play()
{
    using clock = std::chrono::steady_clock;
    clock::time_point last = clock::now();
    clock::time_point drawn = last;
    std::size_t shown = replay().size();  // none yet
    std::string shown_status;
    while (app->device->run())
    {
        if (stop_requested())
            app->device->closeDevice();
        const clock::time_point now = clock::now();
        player->advance(static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(now - last).count()));
        last = now;
        const std::string status = "REPLAY  " + player->status();
        if (player->frame() != shown || status != shown_status ||
            now - drawn >= std::chrono::microseconds(idle_redraw_us))
        {
            show(player->frame(), status);
            shown = player->frame();
            shown_status = status;
            drawn = now;
        }
        else
            app->device->sleep(1, false);
    }
    return window_exit_closed;
}

int Creplay_window::write_video()
{
    const video::IVideoDriver* driver = app->driver;
    const core::dimension2d<u32> size = driver->getScreenSize();
    Cvideo_pipe video;
    if (!video.start(options.video, size.Width, size.Height, options.fps))
    {
        report_error(video.error());
        return window_exit_failed;
    }
    // Video frame j at j / fps s of simulated time shows the latest
    // recorded frame by then; the last video frame is at or before the run's end.
    const std::uint64_t end_ms = std::uint64_t(replay().size() - 1) * replay().frame_ms();
    const std::uint64_t count = end_ms * options.fps / 1000 + 1;
    // The picture read back from the back buffer once it is drawn and
    // before it is shown (what the front buffer holds after that is the
    // window system's), top row first.
    std::vector<unsigned char> rgb(std::size_t(size.Width) * size.Height * 3);
    std::vector<unsigned char> row(std::size_t(size.Width) * 3);
    bool read_back = false;
    // Until this function returns: the hook reads its locals.
    struct hook_guard
    {
        Capp& app;
        ~hook_guard() { app.frame_drawn = nullptr; }
    } guard{*app};
    app->frame_drawn = [&]
    {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, static_cast<GLsizei>(size.Width), static_cast<GLsizei>(size.Height), GL_RGB,
                     GL_UNSIGNED_BYTE, rgb.data());
        read_back = glGetError() == GL_NO_ERROR;
        for (u32 y = 0; y < size.Height / 2; ++y)
        {
            unsigned char* top = &rgb[std::size_t(y) * row.size()];
            unsigned char* bottom = &rgb[std::size_t(size.Height - 1 - y) * row.size()];
            std::copy(top, top + row.size(), row.begin());
            std::copy(bottom, bottom + row.size(), top);
            std::copy(row.begin(), row.end(), bottom);
        }
    };
    for (std::uint64_t j = 0; j < count; ++j)
    {
        if (!app->device->run() || stop_requested())
        {
            video.abandon();
            report_error(
                "the video was not finished (the window was closed or the program stopped); no video "
                "written");
            return window_exit_failed;
        }
        const std::size_t k =
            static_cast<std::size_t>(j * 1000 / (std::uint64_t(options.fps) * replay().frame_ms()));
        std::string seconds;
        append_fixed(seconds, k * replay().frame_ms() / 1000.0, 3);
        read_back = false;
        show(k, "frame " + std::to_string(k) + " of " + std::to_string(replay().size() - 1) + ", " + seconds +
                    " s");
        if (!read_back)
        {
            video.abandon();
            report_error("the drawn picture could not be read back from OpenGL; no video written");
            return window_exit_failed;
        }

        if (!video.write(rgb.data()))
        {
            video.abandon();
            report_error(video.error());
            return window_exit_failed;
        }
        if (const unsigned percent = video_progress_percent(j + 1, count))
            std::cout << video_progress_line(percent, j + 1, count) << std::endl;
    }
    if (!video.finish())
    {
        report_error(video.error());
        return window_exit_failed;
    }
    std::string seconds;
    append_fixed(seconds, static_cast<double>(count) / options.fps, 3);
    std::cout << "video: " << options.video << ", " << count << " frames of " << size.Width << " x "
              << size.Height << " at " << options.fps << " fps (" << seconds << " s)" << std::endl;
    return window_exit_closed;
}

bool Creplay_window::OnEvent(const SEvent& event)
{
    if (event.EventType != EET_KEY_INPUT_EVENT || !player)
        return app ? app->OnEvent(event) : false;
    const SEvent::SKeyInput& key = event.KeyInput;
    if (key.Key == KEY_F2 || key.Key == KEY_F3 || key.Key == KEY_F4)
        return true;
    if (!key.PressedDown || !options.video.empty())
        return app->OnEvent(event);
    switch (key.Key)
    {
    case KEY_SPACE:
        player->toggle_pause();
        report(player->paused() ? "paused" : "playing");
        return true;
    case KEY_LEFT:
        player->step(-1);
        report("back");
        return true;
    case KEY_RIGHT:
        player->step(1);
        report("forward");
        return true;
    case KEY_HOME:
        player->home();
        report("start");
        return true;
    case KEY_END:
        player->jump(replay().size() - 1);
        report("end");
        return true;
    case KEY_KEY_C:
    {
        const std::size_t k = replay().next_contact(player->frame());
        if (k == replay().size())
        {
            report("no wall contact after this frame");
            return true;
        }
        player->jump(k);
        report("wall contact");
        return true;
    }
    default:
        break;
    }
    if (is_minus(key))
    {
        player->slower();
        report("speed " + player->speed_text());
        return true;
    }
    if (is_plus(key))
    {
        player->faster();
        report("speed " + player->speed_text());
        return true;
    }
    return app->OnEvent(event);
}
