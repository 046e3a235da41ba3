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
#include "plugin/Cisolated_autopilot.h"
#include "plugin/plugin_autopilot.h"
#include "plugin/plugin_exit.h"
#include "process/stop_request.h"
#include "server/remote_run.h"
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
        // the program without one. With --isolate it is loaded in a process
        // of its own.
        std::string error;
        if (options.isolate)
        {
            Cisolated_autopilot::options isolated;
            isolated.host = Cisolated_autopilot::host_beside_program();
            isolated.plugin = options.autopilot;
            isolated.parameters = options.autopilot_parameters;
            isolated.seed = options.seed;
            isolated.frame_timeout_s = options.frame_timeout_s;
            std::unique_ptr<Cisolated_autopilot> started = Cisolated_autopilot::start(isolated, error);
            if (!started)
            {
                report_error(error);
                return window_exit_failed;
            }
            autopilot = plugin = new Cguarded_autopilot(std::move(started), options.autopilot);
        }
        else
        {
            Cautopilot* loaded =
                load_plugin_autopilot(options.autopilot, options.autopilot_parameters, error);
            if (!loaded)
            {
                report_error(error);
                return window_exit_failed;
            }
            autopilot = plugin = new Cguarded_autopilot(loaded, options.autopilot);
        }
        // The application's own frame takes the commands as they come: the
        // guard refuses those that are not numbers (the session's frame
        // step does so itself).
        plugin->refuse_non_finite = true;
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
    // A remote car's client joins before any file is opened (or the window).
    const std::vector<unsigned> remote = remote_cars_in(options.autopilot, options.race);
    std::unique_ptr<Cremote_server> server;
    if (!remote.empty())
    {
        remote_run run;
        run.driving = &options;
        run.archive = archive;
        run.frame_ms = options.step_ms;
        run.serve = options.serve;
        run.token = options.serve_token;
        run.remote_cars = remote;
        std::string error;
        bool stopped = false;
        server = serve_remote_cars(run, std::cout, error, stopped);
        if (!server)
        {
            report_error(error);
            return stopped ? window_exit_closed : window_exit_failed;
        }
    }

    session_options settings = session_options_for(options, archive, options.step_ms);
    settings.window = true;
    settings.trace_command_age = server && options.serve.trace_command_age;
    // Loads the plug-in and opens the trace before the window opens.
    Csession session(settings);
    if (!session.start())
    {
        report_error(session.error());
        if (server)
            server->end({}, 0,
                        {remote_end_json(run_end::error, session.error(), 1, session.state(), 0, false)});
        return window_exit_failed;
    }
    // The session switched the autopilot on at time 0 as F3 does, which is
    // what --autostart asks for; otherwise it waits for the user's F3.
    if (!options.autostart)
        session.set_autopilot_active(false);

    // A remote car's step waits for its client's commands: the window
    // serves in lockstep, each step's commands asked of the client.
    std::string client_fault;
    std::vector<Cremote_server::command_pair> commands;
    if (server)
        server->restart(0, {settings.seed});
    const auto step = [&]
    {
        if (!server)
            return session.step();
        server->set_autopilot_on(0, session.car().autopilot_active);
        switch (server->exchange({&session.state()}, session.state().frames + 1, commands))
        {
        case Cremote_server::outcome::commands:
            session.set_command_age(server->age_frames(0), server->age_ms(0));
            return session.step(commands[0].steering, commands[0].throttle);
        case Cremote_server::outcome::stopped:
            // As closing the window: the frame loop ends at its next look.
            session.app()->device->closeDevice();
            return true;
        default:
            client_fault = server->error();
            return false;
        }
    };
    const bool failed = !run_fixed_steps(
        session.app()->device, options.step_ms, step, [&session] { return session.state().frames > 0; },
        [&session] { session.draw_frame(); });

    const bool written = session.finish();
    if (server)
    {
        const frame_record& s = session.state();
        unsigned valid = 0;
        for (const session_lap& lap : session.laps())
            valid += lap.valid ? 1 : 0;
        const run_end end = !client_fault.empty() ? run_end::client
                            : failed || !written  ? run_end::error
                            : stop_requested()    ? run_end::signal
                                                  : run_end::completed;
        const std::string reason = !client_fault.empty()    ? client_fault
                                   : end == run_end::error  ? session.error()
                                   : end == run_end::signal ? std::string("signal")
                                                            : std::string("the window was closed");
        server->end({&s}, s.frames + 1, {remote_end_json(end, reason, 1, s, valid, false)});
    }
    if (!client_fault.empty())
    {
        report_error(client_fault);
        return window_exit_failed;
    }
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
    {
        install_run_signals();
        // A plug-in's exit() ends the program as failed (exit 1), the
        // sessions' files written out (plugin/plugin_exit.h).
        on_plugin_exit(
            [](const std::string& what)
            {
                Csession::finish_every_session();
                report_error(what + "; the window ends as failed (exit " + std::to_string(plugin_exit_code) +
                             ")");
            });
    }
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
        // Remote cars' clients join before any car's file is opened.
        const std::vector<unsigned> remote = remote_cars_in(options.autopilot, options.race);
        std::unique_ptr<Cremote_server> server;
        if (!remote.empty())
        {
            remote_run run;
            run.driving = &options;
            run.archive = archive;
            run.frame_ms = options.step_ms;
            run.serve = options.serve;
            run.token = options.serve_token;
            run.remote_cars = remote;
            run.cars = static_cast<unsigned>(options.race.cars.size());
            bool stopped = false;
            server = serve_remote_cars(run, std::cout, error, stopped);
            if (!server)
            {
                report_error(error);
                return stopped ? window_exit_closed : window_exit_failed;
            }
        }
        race_options cars = window_race_options(options, archive);
        for (unsigned car : remote)
            cars.cars[car - 1].trace_command_age = options.serve.trace_command_age;
        Crace_window race(cars, options.autostart);
        race.serve(server.get(), remote);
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
