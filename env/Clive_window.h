#ifndef REDEZE_ENV_CLIVE_WINDOW_H
#define REDEZE_ENV_CLIVE_WINDOW_H

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <irrTypes.h>

class Capp;
class Creplay_scene;
class Csession;

// render_mode="human" of the learning environments: the simulator's window
// (the same scene, cameras, panel, gauges and lidar views as redeze's),
// showing one car's session frame by frame as the caller steps it, in real
// time: each frame is shown one frame period after the one before at the
// earliest, as Gymnasium's human mode paces itself by render_fps. Nothing
// is simulated in the window (record/Creplay_scene.h); F5, F10, F11 and
// the mouse work. Closing the window ends the showing, not the session.
class Clive_window
{
public:
    // Opens the window on archive (the session's track); false from open()
    // with error() when it cannot (no display).
    Clive_window();
    ~Clive_window();
    Clive_window(const Clive_window&) = delete;
    Clive_window& operator=(const Clive_window&) = delete;

    bool open(const std::string& archive, irr::u32 frame_ms);
    // Shows the session's latest frame, after waiting for its time, with a
    // race's other cars (others) beside it; false once the window is closed.
    bool show(const Csession& session, const std::vector<const Csession*>& others = {});
    bool is_open() const { return app != nullptr && !closed; }
    const std::string& error() const { return failure; }

private:
    // The window's start-up lines are the program's, not the caller's.
    std::ostream silent{nullptr};
    std::unique_ptr<Capp> app;
    std::unique_ptr<Creplay_scene> scene;
    std::chrono::steady_clock::duration period{};
    std::chrono::steady_clock::time_point next{};
    bool closed = false;
    std::string failure;
};

#endif
