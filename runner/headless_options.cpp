#include "runner/headless_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "options/Coption_reader.h"
#include "options/option_values.h"

using irr::u32;

namespace
{
const u32 max_laps = 1000;
const u32 max_frame_ms = 1000;
// Device times are 32-bit milliseconds: judge/run_rule.h's cap stays well
// clear of the wrap.
const double max_seconds = max_run_seconds;

bool read_seconds(const std::string& text, double& value)
{
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    char* end = nullptr;
    errno = 0;
    const double number = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(number) || number <= 0 || number > max_seconds)
        return false;
    value = number;
    return true;
}
}  // namespace

headless_parse parse_headless_arguments(int argc, const char* const* argv, headless_options& options,
                                        std::string& error)
{
    options = headless_options();
    Coption_reader reader;
    add_driving_options(reader, options);
    reader.add_option("--laps", "a whole number from 1 to " + std::to_string(max_laps),
                      [&options](const std::string& value)
                      { return read_whole_number(value, 1, max_laps, options.laps); });
    reader.add_option("--seconds", "a positive number of simulated seconds up to 4000000",
                      [&options](const std::string& value) { return read_seconds(value, options.seconds); });
    reader.add_option("--frame-ms",
                      "a whole number of milliseconds from 1 to " + std::to_string(max_frame_ms),
                      [&options](const std::string& value)
                      { return read_whole_number(value, 1, max_frame_ms, options.frame_ms); });
    reader.add_option("--on-contact", "continue or stop",
                      [&options](const std::string& value)
                      {
                          if (value != "continue" && value != "stop")
                              return false;
                          options.stop_on_contact = value == "stop";
                          return true;
                      });
    reader.add_option("--lap-timeout", "a positive number of simulated seconds up to 4000000",
                      [&options](const std::string& value)
                      { return read_seconds(value, options.lap_timeout); });
    add_race_options(reader, options.race);
    add_serve_options(reader, options.serve);
    reader.add_flag("--list-grid", [&options] { options.list_grid = true; });
    reader.add_option("--results",
                      [&options](const std::string& value, std::string& error)
                      {
                          if (value.empty())
                          {
                              error = "option --results needs a file name";
                              return false;
                          }
                          options.results = value;
                          return true;
                      });

    const command_line read = reader.read(argc, argv, error);
    if (read != command_line::run)
        return read;
    if (!check_driving_options(options, error) || !check_race_options(options.race, options, error))
        return headless_parse::error;
    if (!check_remote_parameters(options, options.race, error))
        return headless_parse::error;
    if (!check_serve_options(options.serve, static_cast<unsigned>(remote_cars_of(options).size()),
                             options.serve_token, error))
        return headless_parse::error;
    if (options.laps == 0 && options.seconds == 0)
        options.laps = headless_default_laps;
    if (options.seconds > 0 && options.seconds * 1000 < options.frame_ms)
    {
        error = "--seconds is shorter than one frame of --frame-ms";
        return headless_parse::error;
    }
    return headless_parse::run;
}

std::vector<unsigned> remote_cars_of(const headless_options& options)
{
    return remote_cars_in(options.autopilot, options.race);
}

u32 headless_time_limit_ms(const headless_options& options)
{
    if (options.seconds > 0)
        return static_cast<u32>(std::floor(options.seconds * 1000));
    return options.laps * headless_minutes_per_lap_allowed * 60 * 1000;
}

run_limits headless_run_limits(const headless_options& options)
{
    run_limits limits;
    limits.laps = options.laps;
    limits.time_limit_ms = headless_time_limit_ms(options);
    limits.lap_timeout_s = options.lap_timeout;
    limits.stop_on_contact = options.stop_on_contact;
    return limits;
}

std::string headless_archive_path(const headless_options& options, const std::string& argv0,
                                  std::string& error)
{
    namespace fs = std::filesystem;
    if (!options.archive.empty() || !options.track.empty())
        return named_archive(options.archive, options.track, argv0, error);
    const fs::path beside = fs::path(argv0).parent_path() / "sim.pk3";
    std::error_code unreadable;
    if (!fs::path(argv0).parent_path().empty() && fs::is_regular_file(beside, unreadable))
        return beside.string();
    return "sim.pk3";
}

std::string headless_usage(const std::string& program)
{
    return "Usage: " + program +
           " [options]\n"
           "\n"
           "Runs the REDeze simulator without a window: the same track, car, lidars,\n"
           "autopilot, lap timing and telemetry as the windowed program, on the engine's\n"
           "null driver with a virtual clock that advances by a fixed frame period and\n"
           "never waits. The autopilot is switched on at time 0, as F3 would do.\n"
           "\n"
           "Options (\"--name value\" or \"--name=value\"):\n"
           "  --laps N          stop after N completed laps (1 to 1000). Without\n"
           "                    --seconds the car is allowed 10 simulated minutes per lap.\n"
           "                    Default when neither --laps nor --seconds is given: 5.\n"
           "  --seconds S       simulated seconds: alone, the run's length; with --laps,\n"
           "                    the simulated time allowed for the laps.\n"
           "  --frame-ms P      frame period in milliseconds of simulated time (1 to\n"
           "                    1000, default 16). Frame k happens at device time k*P.\n"
           "  --telemetry FILE  the telemetry file (default telemetry_file.csv in the\n"
           "                    working folder), same format as the windowed program.\n"
           "  --trace FILE      also write one CSV line per frame, after the run's facts\n"
           "                    (# track=NAME walls=HEX vehicle=NAME: the track's name,\n"
           "                    its walls' fingerprint and the car) and a header:\n"
           "                    time_ms,x_mm,z_mm,heading_deg,speed_mm_s,\n"
           "                    left_mm,right_mm,front_mm,top_mm,\n"
           "                    progress_mm,lateral_mm,lap,contact\n"
           "                    (body origin in world millimetres, heading = the body's\n"
           "                    rotation about Y in degrees: 0 at the start, facing -X,\n"
           "                    lower as the car turns right, not wrapped (sim/heading.h);\n"
           "                    lidar readings in mm, 0 = no echo; position along the\n"
           "                    centre line and signed offset\n"
           "                    from it, > 0 to the right, empty without a centre line;\n"
           "                    completed laps; 1 when the car touched a wall during the\n"
           "                    frame). scripts/plot draws it on its own track.\n"
           "  --record FILE     also write the replay file (binary, 80 bytes a frame):\n"
           "                    each frame's pose, speed, readings, commands, accelerations\n"
           "                    and judgement, exactly. redeze --replay FILE plays it back\n"
           "                    in the window (a trace replays too, without the commands).\n"
           "  --autopilot LIB   drive with the autopilot of the shared library LIB\n"
           "                    instead of the built-in basic autopilot. LIB exports\n"
           "                      extern \"C\" Cautopilot* redeze_create_autopilot();\n"
           "                    (see sim/autopilot_plugin.h).\n"
           "  --autopilot-parameters TEXT\n"
           "                    \"name=value\" pairs for the plug-in's\n"
           "                      extern \"C\" Cautopilot* redeze_create_autopilot_with(const char*);\n"
           "                    (sweeps tune a plug-in this way).\n"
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
           "  --archive FILE    the track archive (default: sim.pk3 beside this program,\n"
           "                    else in the working folder).\n"
           "  --seed N          seeds the lidars' noise: any whole number from 0 to\n"
           "                    4294967295 (default 1). Equal seeds give identical runs,\n"
           "                    different seeds different noise.\n"
           "  --vary PRESET     a car unlike the model, drawn from the seed: none (the\n"
           "                    model car, as without the option), mild, race-day or\n"
           "                    harsh (drive gain, rolling resistance, drag, grip,\n"
           "                    steering offset and gain, command delay, lidar noise,\n"
           "                    dropout, bias and mounting yaw; the manual's\n"
           "                    docs/reference/formats/vary-file.md lists the ranges).\n"
           "                    The same seed and preset give the same car.\n"
           "  --vary-file FILE  the same with the ranges of a JSON file, e.g.\n"
           "                      {\"preset\": \"mild\", \"command_delay_frames\": 2,\n"
           "                       \"drive_gain_mm_s2\": [7000, 8000]}\n"
           "                    (a number fixes a value, [low, high] draws from a range).\n"
           "  --results FILE    write the run's results as one JSON object: \"laps\" (each\n"
           "                    with time_s, valid, contacts, progress_m), valid_laps,\n"
           "                    best_valid_lap_s, mean_valid_lap_s (null without valid\n"
           "                    laps), wall_contacts, frames, frame_ms, seed, simulated_s,\n"
           "                    wall_s, speedup, end (completed, time, contact,\n"
           "                    lap_timeout, signal or error), judged_by_progress,\n"
           "                    archive, autopilot; with --vary or --vary-file also\n"
           "                    \"vary\": the preset (and file) and the values drawn.\n"
           "  --on-contact continue|stop\n"
           "                    what a wall contact does (default continue: the lap it\n"
           "                    happens in is invalid); stop ends the run with exit 3.\n"
           "  --lap-timeout S   a lap, or the wait for the first passage through the arch,\n"
           "                    longer than S simulated seconds (default 60) ends the run\n"
           "                    with exit 2.\n"
           "  --car [LIB][:name=value,...]\n"
           "                    a car of a race, once per car (up to 8): the built-in\n"
           "                    autopilot where LIB is empty (--car=), else the plug-in\n"
           "                    LIB with the parameters after ':'. Car 1 starts at the\n"
           "                    start pose, the others on the grid behind it (see\n"
           "                    --list-grid). Car n's lidar seed is --seed + (n - 1) *\n"
           "                    2654435769 (mod 2^32), its files the --telemetry and\n"
           "                    --trace names with \".carN\" before the extension (car 1\n"
           "                    keeps them). The race ends when a car has completed\n"
           "                    --laps laps and every other car has passed the arch once\n"
           "                    more, or at the time allowed. The summary lists the cars\n"
           "                    in their final order; --results writes each car's laps,\n"
           "                    contacts, finish, gap and overtakes.\n"
           "  --car-contact solid|ghost|stop\n"
           "                    what two cars touching does: solid (default) holds the\n"
           "                    car that runs into another where it was, stopped (its lap\n"
           "                    is then invalid); ghost: the cars neither see nor touch\n"
           "                    each other; stop ends the race with exit 3.\n"
           "  --autopilot remote, --car remote\n"
           "                    a car driven by a client of --serve (below).\n" +
           serve_options_usage(true) +
           "  --list-grid       the start poses of the race's cars (of 8 without --car)\n"
           "                    on the track, one line each, and exit (1 when the grid\n"
           "                    does not fit the track).\n"
           "  --list-tracks     the names of the tracks, the build's then the user's,\n"
           "                    one per line, and exit.\n"
           "  --help            this text.\n"
           "  --version         the program's version, and exit.\n"
           "\n"
           "A lap is valid when the car touched no wall during it and went round: its\n"
           "progress along the track's centre line was at least 90 % of the line's\n"
           "length in the driving direction. A track without a centre line is judged\n"
           "on wall contacts alone, and the summary says so.\n"
           "\n"
           "Output: the start-up lines and one line per completed lap, as the windowed\n"
           "program prints them, then a summary: frames, seed, laps, best, mean and worst\n"
           "lap, valid laps with the best and mean valid lap, wall contacts (episodes),\n"
           "what laps are judged on, simulated time, wall time of the frame loop and\n"
           "  speed-up: <simulated time / wall time>x real time\n"
           "Joysticks are ignored, so two runs with the same options write identical\n"
           "telemetry and trace files.\n"
           "\n"
           "Exit codes:\n"
           "  0   the laps were completed (or the simulated time was run)\n"
           "  1   start-up failed (archive, settings, a track mesh, autopilot library,\n"
           "      output files, a race's grid that does not fit), the autopilot threw an\n"
           "      exception, gave a command that is not a number (in a race that car is\n"
           "      parked where it stood and the others race on), called exit(), or, with\n"
           "      --isolate, its process ended or took longer than --frame-timeout; or an\n"
           "      output file could not be written (a full disk); with --serve also: the\n"
           "      address cannot be bound, the clients did not join in time, or a remote\n"
           "      car's client broke the protocol or went silent: one line on standard\n"
           "      error says which (and which car, in a race); the results say \"end\":\n"
           "      \"error\" and \"end_reason\"\n"
           "  2   the laps were not completed in the simulated time allowed, or a lap\n"
           "      took longer than --lap-timeout\n"
           "  3   the car touched a wall with --on-contact stop, or two cars of a\n"
           "      race touched with --car-contact stop\n"
           "  64  bad arguments (also an unknown --vary preset, or a --vary-file that\n"
           "      cannot be read or is not a good one; two options naming one file, or\n"
           "      an output that is a FIFO, a socket or a device it would replace:\n"
           "      nothing is run, nothing written)\n"
           "  129, 130, 143  stopped by SIGHUP, SIGINT (Ctrl+C) or SIGTERM: the summary\n"
           "      is printed and the files are written out with whole lines first. A\n"
           "      standard output that nobody reads (| head) does not stop the run.\n";
}
