// redeze: the simulator in a window. Without arguments the interactive
// program; see window_usage() for the options and exit codes.

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "app/Capp.h"
#include "files/run_files.h"
#include "input/key_event.h"
#include "options/option_files.h"
#include "options/option_values.h"
#include "options/track_lookup.h"
#include "plugin/Cguarded_autopilot.h"
#include "plugin/plugin_autopilot.h"
#include "process/stop_request.h"
#include "session/Csession.h"
#include "sim/Cbasic_autopilot.h"
#include "sim/car_variation.h"
#include "window/Crace_window.h"
#include "window/Creplay_window.h"
#include "window/fixed_step_loop.h"
#include "window/window_options.h"

namespace
{
const char* const program_name = "redeze";

void report_error(const std::string& message)
{
    std::cout << std::flush;
    // One line whatever the message quotes (a file name, a plug-in's text).
    std::cerr << program_name << ": " << printable(message) << std::endl;
}

// F3 through the engine's own event path, as the user presses it.
void press_f3(Capp& app)
{
    app.device->postEventFromUser(key_event(irr::KEY_F3, true));
    app.device->postEventFromUser(key_event(irr::KEY_F3, false));
}

// The variable step: each frame advances the simulation by the real time it
// took (Capp::step). Without options exactly the interactive program.
int run_variable_step(const window_options& options, const std::string& archive)
{
    Capp_options app_options;
    app_options.archive = archive.c_str();
    app_options.telemetry = options.telemetry.c_str();
    app_options.seed = options.seed;
    if (options.variation)
        app_options.variation = draw_car_variation(options.variation->ranges, options.seed);
    Capp app(app_options);

    // Never destroyed: the application borrows it until the process ends,
    // shut-down included (plug-in autopilots live as long by their contract).
    static Cautopilot* autopilot = nullptr;
    Cguarded_autopilot* plugin = nullptr;
    if (options.autopilot.empty())
        autopilot = new Cbasic_autopilot();
    else
    {
        // Loaded before the window opens: a library that does not load ends
        // the program without one.
        std::string error;
        Cautopilot* loaded = load_plugin_autopilot(options.autopilot, options.autopilot_parameters, error);
        if (!loaded)
        {
            report_error(error);
            return window_exit_failed;
        }
        autopilot = plugin = new Cguarded_autopilot(loaded, options.autopilot);
    }

    if (!app.init())
    {
        std::cout << "Init failed!\n" << std::endl;
        return window_exit_failed;
    }
    app.set_autopilot(autopilot);
    if (options.autostart)
        press_f3(app);
    if (!plugin)
    {
        app.run();
        return window_exit_closed;
    }

    // Capp::run, ended also by a plug-in's exception.
    while (plugin->failure.empty() && app.step())
    {
        if (stop_requested())
            app.device->closeDevice();
        app.device->sleep(1, false);
    }
    if (!plugin->failure.empty())
    {
        report_error(plugin->failure);
        return window_exit_failed;
    }
    return window_exit_closed;
}

// The fixed step: a session in window mode makes steps of options.step_ms of
// simulated time, as many as real time asks for (Cstep_scheduler), and the
// window shows the latest one. The record is the headless runner's.
int run_fixed_step(const window_options& options, const std::string& archive)
{
    session_options settings = session_options_for(options, archive, options.step_ms);
    settings.window = true;
    // Loads the plug-in and opens the trace before the window opens.
    Csession session(settings);
    if (!session.start())
    {
        report_error(session.error());
        return window_exit_failed;
    }
    // The session switched the autopilot on at time 0 as F3 does, which is
    // what --autostart asks for; otherwise it waits for the user's F3.
    if (!options.autostart)
        session.set_autopilot_active(false);

    const bool failed = !run_fixed_steps(
        session.app()->device, options.step_ms, [&session] { return session.step(); },
        [&session] { return session.state().frames > 0; }, [&session] { session.draw_frame(); });

    const bool written = session.finish();
    if (failed || !written)
    {
        report_error(session.error());
        return window_exit_failed;
    }
    return window_exit_closed;
}
}  // namespace

int main(int argc, char** argv)
{
    const std::string argv0 = argc > 0 ? argv[0] : "";
    window_options options;
    std::string error;
    switch (parse_window_arguments(argc, argv, options, error))
    {
    case window_parse::help:
        std::cout << window_usage(program_name);
        return window_exit_closed;
    case window_parse::version:
        // REDEZE_VERSION: project()'s VERSION, given by CMake.
        std::cout << program_name << " " REDEZE_VERSION "\n";
        return window_exit_closed;
    case window_parse::list_tracks:
        for (const std::string& name : track_names_in(track_folders_for(argv0)))
            std::cout << name << "\n";
        return window_exit_closed;
    case window_parse::error:
        report_error(error);
        return window_exit_bad_arguments;
    case window_parse::run:
        break;
    }
    // SIGINT and SIGTERM close the window; with options SIGHUP too, and a
    // standard output nobody reads is no reason to stop. Without options
    // the interactive program's signals are what they always were.
    if (argc > 1)
        install_run_signals();
    else
        install_stop_handlers();
    if (!options.replays.empty())
    {
        // The files to play and the video, checked before any is opened
        // (files/run_files.h): the video may be none of the replays.
        std::vector<run_file> files;
        for (std::size_t car = 0; car < options.replays.size(); ++car)
            files.push_back({options.replays.size() == 1 ? std::string("--replay")
                                                         : "car " + std::to_string(car + 1) + "'s --replay",
                             options.replays[car], file_use::input});
        files.push_back({"--video", options.video, file_use::whole_output});
        if (!check_run_files(files, error))
        {
            report_error(error);
            return window_exit_bad_arguments;
        }
        return Creplay_window(options, argv0).run();
    }

    const std::string archive = window_archive_path(options, argv0, error);
    if (archive.empty())
    {
        report_error(error);
        return window_exit_bad_arguments;
    }
    std::error_code unreadable;
    if (!options.archive.empty() && !std::filesystem::is_regular_file(archive, unreadable))
    {
        report_error("--archive: no file '" + archive + "'");
        return window_exit_bad_arguments;
    }
    // Every file of the run, every car's in a race, checked before any is
    // opened (files/run_files.h). Not without arguments: the interactive
    // program opens its archive and telemetry file as it always has.
    if (argc > 1 && !check_run_files(option_files(options, options.race, archive), error))
    {
        report_error(error);
        return window_exit_bad_arguments;
    }

    if (!read_vary_option(options, error))
    {
        report_error(error);
        return window_exit_bad_arguments;
    }
    if (!options.race.cars.empty())
    {
        Crace_window race(window_race_options(options, archive), options.autostart);
        if (!race.start() || !race.run())
        {
            report_error(race.error());
            return window_exit_failed;
        }
        return window_exit_closed;
    }
    if (options.step_ms > 0)
        return run_fixed_step(options, archive);
    return run_variable_step(options, archive);
}
