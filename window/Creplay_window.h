#ifndef REDEZE_WINDOW_CREPLAY_WINDOW_H
#define REDEZE_WINDOW_CREPLAY_WINDOW_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <irrlicht.h>

#include "record/Creplay.h"
#include "window/Creplay_player.h"
#include "window/window_options.h"

class Capp;
class Creplay_scene;

// redeze --replay FILE: a recorded run played back in the window, with the
// player's keys (window/Creplay_player.h), or, with --video, written once
// into an MP4 file frame by frame in simulated time. The file is read and
// checked against its track before any window opens: a file that is
// missing, damaged or of another track ends the program with one line.
//
// A race plays with every car: each car's file given with its own --replay
// (the runner's race writes trace.csv, trace.car2.csv, ...), car 1 first;
// the panel, gauges and lidar views follow car 1.
class Creplay_window : public irr::IEventReceiver
{
public:
    // argv0: the program's path, for the build's tracks folder.
    Creplay_window(const window_options& options, const std::string& argv0);
    ~Creplay_window() override;
    Creplay_window(const Creplay_window&) = delete;
    Creplay_window& operator=(const Creplay_window&) = delete;

    // The whole mode; returns the program's exit code (window_exit_*).
    int run();

    // The player's keys; the others go on to the application (F5, F10,
    // F11), the GUI and the camera, except F2, F3 and F4, which would drive.
    bool OnEvent(const irr::SEvent& event) override;

private:
    // Before any window: the file, its track, the replay made whole.
    bool load(std::string& error);
    std::string archive_for(const recorded_run& run, std::string& error) const;
    bool open_window();
    int play();
    int write_video();
    // Frame k on the application, the status line over it, drawn.
    void show(std::size_t k, const std::string& status);
    void report(const std::string& what);

    window_options options;
    std::string program_path;
    std::string archive;
    // Every car's replay, car 1 first.
    std::vector<Creplay> replays;
    const Creplay& replay() const { return replays.front(); }
    std::unique_ptr<Capp> app;
    std::unique_ptr<Creplay_scene> scene;
    std::unique_ptr<Creplay_player> player;
    irr::gui::IGUIStaticText* status_text = nullptr;
};

#endif
