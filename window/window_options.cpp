#include "window/window_options.h"

#include "options/Coption_reader.h"
#include "options/option_values.h"
#include "race/race_options.h"
#include "window/Cstep_scheduler.h"

using irr::u32;

window_parse parse_window_arguments(int argc, const char* const* argv, window_options& options,
                                    std::string& error)
{
    options = window_options();
    Coption_reader reader;
    add_driving_options(reader, options);
    reader.add_option("--step-ms",
                      "a whole number of milliseconds from 1 to " + std::to_string(window_max_step_ms),
                      [&options](const std::string& value)
                      { return read_whole_number(value, 1, window_max_step_ms, options.step_ms); });
    reader.add_flag("--autostart", [&options] { options.autostart = true; });
    bool camera = false, fps = false;
    const auto add_file = [&reader](const char* name, std::string& file)
    {
        reader.add_option(name,
                          [name, &file](const std::string& value, std::string& error)
                          {
                              if (value.empty())
                              {
                                  error = std::string("option ") + name + " needs a file name";
                                  return false;
                              }
                              file = value;
                              return true;
                          });
    };
    add_file("--video", options.video);
    // Given again: the next car of a race.
    reader.add_option("--replay",
                      [&options](const std::string& value, std::string& error)
                      {
                          if (value.empty())
                          {
                              error = "option --replay needs a file name";
                              return false;
                          }
                          if (options.replays.size() == max_race_cars)
                          {
                              error = "a race has at most " + std::to_string(max_race_cars) +
                                      " cars (--replay once each)";
                              return false;
                          }
                          options.replays.push_back(value);
                          return true;
                      });
    reader.add_option("--camera", "overview or onboard",
                      [&options, &camera](const std::string& value)
                      {
                          camera = true;
                          options.onboard_camera = value == "onboard";
                          return value == "overview" || value == "onboard";
                      });
    reader.add_option("--fps",
                      "a whole number of frames per second from 1 to " + std::to_string(window_max_fps),
                      [&options, &fps](const std::string& value)
                      {
                          fps = true;
                          return read_whole_number(value, 1, window_max_fps, options.fps);
                      });
    add_race_options(reader, options.race);
    add_serve_options(reader, options.serve);

    const command_line read = reader.read(argc, argv, error);
    if (read != command_line::run)
        return read;
    if (!check_driving_options(options, error) || !check_race_options(options.race, options, error))
        return window_parse::error;
    if (options.replays.empty())
    {
        for (const char* given :
             {camera ? "--camera" : "", fps ? "--fps" : "", options.video.empty() ? "" : "--video"})
            if (*given)
            {
                error = std::string(given) + " needs --replay";
                return window_parse::error;
            }
    }
    else
    {
        // A replay drives nothing and records nothing: what it plays is the file's.
        const window_options defaults;
        const char* refused = options.step_ms                           ? "--step-ms"
                              : options.autostart                       ? "--autostart"
                              : !options.autopilot.empty()              ? "--autopilot"
                              : options.seed != defaults.seed           ? "--seed"
                              : options.telemetry != defaults.telemetry ? "--telemetry"
                              : !options.trace.empty()                  ? "--trace"
                              : !options.record.empty()                 ? "--record"
                              : !options.race.cars.empty()              ? "--car"
                              : !options.vary.empty()                   ? "--vary"
                              : !options.vary_file.empty()              ? "--vary-file"
                                                                        : "";
        if (*refused)
        {
            error = std::string(refused) + " is not for --replay (the replay plays what the file recorded)";
            return window_parse::error;
        }
        if (fps && options.video.empty())
        {
            error = "--fps needs --video";
            return window_parse::error;
        }
    }
    const std::vector<unsigned> remote = remote_cars_in(options.autopilot, options.race);
    if (!check_remote_parameters(options, options.race, error) ||
        !check_serve_options(options.serve, static_cast<unsigned>(remote.size()), options.serve_token, error))
        return window_parse::error;
    if (options.serve.realtime_factor > 0)
    {
        error =
            "--realtime is for redeze-headless: the window keeps real time itself, and serves in lockstep";
        return window_parse::error;
    }
    // A race, and a remote car, run at the fixed step.
    if ((!options.race.cars.empty() || !remote.empty()) && options.step_ms == 0)
        options.step_ms = window_race_step_ms;
    // The trace is written by the fixed-step simulation; frames of the
    // variable step have no period to trace.
    if (!options.trace.empty() && options.step_ms == 0)
    {
        error = "--trace needs --step-ms";
        return window_parse::error;
    }
    if (!options.record.empty() && options.step_ms == 0)
    {
        error = "--record needs --step-ms";
        return window_parse::error;
    }
    return window_parse::run;
}

race_options window_race_options(const window_options& options, const std::string& archive)
{
    race_options race = race_options_for(options.race, options, archive, options.step_ms, 0);
    race.cars.front().window = true;
    return race;
}

std::string window_archive_path(const window_options& options, const std::string& argv0, std::string& error)
{
    if (!options.archive.empty() || !options.track.empty())
        return named_archive(options.archive, options.track, argv0, error);
    return "sim.pk3";
}

std::string window_usage(const std::string& program)
{
    const Cstep_scheduler example(16);
    return "Usage: " + program +
           " [options]\n"
           "\n"
           "Runs the REDeze simulator in a window. Without options: the track of\n"
           "sim.pk3 in the working folder, the built-in basic autopilot (F3 starts it),\n"
           "telemetry_file.csv in the working folder, and each drawn frame advances the\n"
           "simulation by the real time it took (the variable step).\n"
           "\n"
           "Options (\"--name value\" or \"--name=value\"):\n"
           "  --step-ms P       the fixed step: the simulation (keys, lap gate, autopilot,\n"
           "                    commands, motion, lidars, telemetry) advances in steps of\n"
           "                    exactly P ms of simulated time (1 to 1000), whatever the\n"
           "                    drawing speed; each drawn frame shows the latest step.\n"
           "                    Simulated time follows real time; a frame that took long\n"
           "                    to draw is followed by several steps, at most " +
           std::to_string(Cstep_scheduler::max_catch_up_ms) +
           " ms of\n"
           "                    simulated time per frame (" +
           std::to_string(example.max_steps()) +
           " steps of 16 ms); beyond that\n"
           "                    the simulation runs slower than real time, it never skips.\n"
           "                    The panel also shows the runner's judgement: WALL while\n"
           "                    the car touches a wall, \"invalid\" beside a lap that does\n"
           "                    not count. Joysticks are ignored, as in redeze-headless.\n"
           "                    The telemetry and trace are then the first lines of\n"
           "                    redeze-headless --frame-ms P with the same autopilot,\n"
           "                    track and seed when --autostart is given and no key is\n"
           "                    pressed.\n"
           "  --autostart       switch the autopilot on at start, as F3 does (at time 0\n"
           "                    with --step-ms).\n"
           "  --autopilot LIB   drive with the autopilot of the shared library LIB\n"
           "                    instead of the built-in basic autopilot; LIB exports\n"
           "                      extern \"C\" Cautopilot* redeze_create_autopilot();\n"
           "                    (see sim/autopilot_plugin.h). F3 starts it.\n"
           "  --autopilot-parameters TEXT\n"
           "                    \"name=value\" pairs for the plug-in's\n"
           "                      extern \"C\" Cautopilot* redeze_create_autopilot_with(const char*);\n"
           "  --isolate         run the plug-in (every plug-in of a race) in a process of\n"
           "                    its own (redeze-plugin-host beside this program), with the\n"
           "                    same bytes: a crash, an abort, an exit(), a fork or a call\n"
           "                    past --frame-timeout ends that car's run in error (\"end\":\n"
           "                    \"error\" and a line naming it) and every file stays whole.\n"
           "                    Each frame then costs a round trip to that process.\n"
           "  --frame-timeout S wall seconds a call to an isolated plug-in may take\n"
           "                    (above 0, up to 3600, default 10); past it its process is killed.\n"
           "  --track NAME      drive on the named track: the build's (tracks/NAME.pk3\n"
           "                    beside this program), else the user's own (NAME.pk3 in\n"
           "                    $REDEZE_TRACKS, else $XDG_DATA_HOME/redeze/tracks, else\n"
           "                    ~/.local/share/redeze/tracks); --list-tracks lists them.\n"
           "  --archive FILE    the track archive (default: sim.pk3 in the working folder).\n"
           "  --seed N          seeds the lidars' noise: any whole number from 0 to\n"
           "                    4294967295 (default 1).\n"
           "  --telemetry FILE  the telemetry file (default telemetry_file.csv).\n"
           "  --trace FILE      one CSV line per step, as redeze-headless --trace writes\n"
           "                    it; needs --step-ms.\n"
           "  --vary PRESET     a car unlike the model, drawn from the seed: none, mild,\n"
           "                    race-day or harsh, as redeze-headless --vary.\n"
           "  --vary-file FILE  the same with the ranges of a JSON file, as\n"
           "                    redeze-headless --vary-file.\n"
           "  --car [LIB][:name=value,...]\n"
           "                    a car of a race, once per car (up to 8), as\n"
           "                    redeze-headless --car takes it: the window shows the race\n"
           "                    at the fixed step (--step-ms, 16 unless given), every car\n"
           "                    in its body colour, a panel of the cars in the race's\n"
           "                    order. Car 1 writes --telemetry and --trace, car n the\n"
           "                    same names with \".carN\" before the extension.\n"
           "  --car-contact solid|ghost|stop\n"
           "                    what two cars touching does, as for redeze-headless.\n"
           "  --autopilot remote, --car remote\n"
           "                    a car driven by a client of --serve (below), at the fixed\n"
           "                    step (--step-ms, 16 unless given).\n" +
           serve_options_usage(false) +
           "  --record FILE     the replay file of the run (see redeze-headless --help);\n"
           "                    needs --step-ms.\n"
           "  --replay FILE     play back a run recorded by redeze-headless --record (or\n"
           "                    --trace), Python's env.save_replay or this window's\n"
           "                    --record: the same scene, cameras, panel, gauges and lidar\n"
           "                    views, the car at each frame's recorded pose. On the track\n"
           "                    it was recorded on (the build's track named in a replay\n"
           "                    file, else sim.pk3 in the working folder), or --track /\n"
           "                    --archive. A race: one --replay per car, car 1 first (the\n"
           "                    files of redeze-headless --car ... --record or --trace).\n"
           "                    Keys: Space pauses and plays on, Left / Right one frame\n"
           "                    back or forward, - / + the speed (x1/4 to x8), Home the\n"
           "                    start, End the end, C the next wall contact; F5, F10, F11\n"
           "                    and the mouse as usual.\n"
           "  --video OUT.mp4   with --replay: play the run once into an MP4 video (H.264,\n"
           "                    1800 x 1000) and exit: frame j shows the recorded frame at\n"
           "                    j / fps s of simulated time, whatever the machine's speed.\n"
           "                    Needs ffmpeg; without a display run it under Xvfb\n"
           "                    (scripts/video does).\n"
           "  --camera overview|onboard\n"
           "                    with --replay: the camera to start with (default overview).\n"
           "  --fps N           with --video: frames per second (1 to 240, default 60).\n"
           "  --list-tracks     the names of the tracks, the build's then the user's,\n"
           "                    one per line, and exit.\n"
           "  --help            this text.\n"
           "  --version         the program's version, and exit.\n"
           "\n"
           "Keys: F2 restarts the race, F3 starts the autopilot, F4 stops it (in a race:\n"
           "each of them on every car), F5 shows the lidar views, F6 moves the on-board\n"
           "camera and the lidar views to the next car of a race, F10 the overview\n"
           "camera (drag with the mouse), F11 the on-board camera. Close the window or\n"
           "press Ctrl+C to end.\n"
           "\n"
           "Exit codes:\n"
           "  0   the window was closed (or SIGINT / SIGTERM asked to stop, and with\n"
           "      options SIGHUP); the files are written out with whole lines\n"
           "  1   start-up failed (archive, settings, autopilot library, output files:\n"
           "      \"Init failed!\" or one line on standard error says which), or the\n"
           "      autopilot threw an exception, gave a command that is not a number,\n"
           "      called exit() or, with --isolate, its process ended or took longer\n"
           "      than --frame-timeout; or an output file could not be written;\n"
           "      with --serve also: the address cannot be bound, the clients did not\n"
           "      join in time, or a remote car's client broke the protocol or went silent\n"
           "  64  bad arguments (one line on standard error; no window is opened),\n"
           "      also two options naming one file, or an output that is a FIFO, a\n"
           "      socket or a device it would replace\n"
           "With --replay: 1 also for a replay file that cannot be read, is damaged or is\n"
           "of another track, and, with --video, for ffmpeg missing or failing or an\n"
           "output that cannot be written (one line each, no window opened for a bad\n"
           "file; no video file is left behind).\n";
}
