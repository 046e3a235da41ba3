#include "env/Clive_window.h"

#include <mutex>
#include <thread>
#include <vector>

#include "app/Capp.h"
#include "record/Creplay.h"
#include "record/Creplay_scene.h"
#include "session/Csession.h"
#include "session/device_lifecycle.h"

Clive_window::Clive_window() = default;

Clive_window::~Clive_window()
{
    std::lock_guard<std::mutex> lock(device_lifecycle());
    scene.reset();
    app.reset();
}

bool Clive_window::open(const std::string& archive, irr::u32 frame_ms)
{
    Capp_options options;
    options.archive = archive.c_str();
    options.telemetry = "";
    options.logging_level = irr::ELL_WARNING;
    options.console = &silent;
    bool started;
    {
        std::lock_guard<std::mutex> lock(device_lifecycle());
        app.reset(new Capp(options));
        started = app->init();
        if (!started)
            app.reset();
    }
    if (!started)
    {
        failure =
            "render_mode='human' cannot open the simulator's window (is there a display? DISPLAY is read)";
        return false;
    }
    app->set_autopilot(nullptr);
    app->autopilot_active = false;
    app->joysticks.clear();
    scene.reset(new Creplay_scene(*app));
    period = std::chrono::milliseconds(frame_ms);
    next = std::chrono::steady_clock::now();
    return true;
}

bool Clive_window::show(const Csession& session, const std::vector<const Csession*>& others)
{
    if (!is_open())
        return false;
    std::this_thread::sleep_until(next);
    next = std::max(next + period, std::chrono::steady_clock::now());
    // The window's events: a key, the mouse, the close button.
    if (!app->device->run())
    {
        // Closed: the window goes at once.
        closed = true;
        std::lock_guard<std::mutex> lock(device_lifecycle());
        scene.reset();
        app.reset();
        return false;
    }
    // The panel as the run's window shows it: the episode's laps, newest first.
    const std::vector<session_lap>& laps = session.laps();
    Creplay::panel panel;
    for (std::size_t row = 0; row < 3 && row < laps.size(); ++row)
    {
        const session_lap& lap = laps[laps.size() - 1 - row];
        panel.rows[row] =
            Creplay::panel_row{true, static_cast<irr::u32>(laps.size() - row), lap.time_s, lap.valid};
    }
    panel.has_best = !laps.empty();
    panel.best_s = session.state().best_lap_s;
    scene->show(session.state(), session.car().wheel_steering, panel);
    if (!others.empty())
    {
        std::vector<const frame_record*> frames;
        for (const Csession* other : others)
            frames.push_back(&other->state());
        scene->show_others(frames);
    }
    app->draw_frame();
    return true;
}
