// redeze-headless: the simulator without a window, on a virtual clock.
// See headless_usage() for the options and exit codes.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <irrlicht.h>

#include "app/Capp.h"
#include "app/headless_options.h"
#include "app/headless_summary.h"
#include "app/headless_trace.h"
#include "app/platform.h"
#include "input/key_event.h"
#include "sim/Cbasic_autopilot.h"
#include "sim/Clidar_animator.h"
#include "sim/Crobot_animator.h"
#include "sim/autopilot_plugin.h"

using namespace irr;

// A plug-in's autopilot lives until the process ends. Held in a variable
// with external linkage, which the compiler cannot drop as write-only, so
// that leak checkers still find it reachable at exit.
Cautopilot* headless_plugin_autopilot = nullptr;

namespace
{
const char* const program_name = "redeze-headless";

void report_error(const std::string& message)
{
    std::cout << std::flush;
    std::cerr << program_name << ": " << message << std::endl;
}

// The autopilot made by a plug-in library's factory; null with a message on
// failure. The library stays loaded for the rest of the process.
Cautopilot* load_autopilot(const std::string& path, std::string& error)
{
    // A bare name is looked up in the system's library folders only; a file
    // of that name in the working folder is what the user means.
    std::string where = path;
    std::error_code missing;
    if (std::filesystem::path(path).parent_path().empty() && std::filesystem::is_regular_file(path, missing))
        where = "./" + path;
    std::string reason;
    void* library = platform_open_library(where, reason);
    if (!library)
    {
        error = "cannot load the autopilot library '" + path + "': " + reason;
        return nullptr;
    }
    void* symbol = platform_find_symbol(library, REDEZE_AUTOPILOT_FACTORY_NAME, reason);
    if (!symbol)
    {
        error = "the autopilot library '" + path +
                "' does not export " REDEZE_AUTOPILOT_FACTORY_NAME "(): " + reason;
        return nullptr;
    }
    const redeze_autopilot_factory factory = reinterpret_cast<redeze_autopilot_factory>(symbol);
    Cautopilot* autopilot = factory();
    if (!autopilot)
        error = REDEZE_AUTOPILOT_FACTORY_NAME "() of '" + path + "' returned no autopilot";
    return autopilot;
}

struct file_closer
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A key press through the engine's own event path, as the window would
// deliver it: OnEvent sees it at once.
void press_key(IrrlichtDevice* device, EKEY_CODE key)
{
    device->postEventFromUser(key_event(key, true));
    device->postEventFromUser(key_event(key, false));
}

trace_sample sample_of(const Capp& app, u32 now)
{
    const core::vector3df position = app.body_node->getAbsolutePosition();
    trace_sample sample;
    sample.time_ms = now;
    sample.x = position.X;
    sample.z = position.Z;
    sample.heading_degrees = app.body_node->getRotation().Y;
    sample.speed = app.robot_animator->speed;
    sample.left = app.lidar_left->distance;
    sample.right = app.lidar_right->distance;
    sample.front = app.lidar_front->distance;
    sample.top = app.lidar_top->distance;
    return sample;
}
}  // namespace

int main(int argc, char** argv)
{
    // Arguments.
    headless_options options;
    std::string error;
    switch (parse_headless_arguments(argc, argv, options, error))
    {
    case headless_parse::help:
        std::cout << headless_usage(program_name);
        return headless_exit_done;
    case headless_parse::error:
        report_error(error + "\nTry '" + program_name + " --help'.");
        return headless_exit_bad_arguments;
    case headless_parse::run:
        break;
    }

    // The driver: built in, or from a library, before anything is written.
    std::unique_ptr<Cbasic_autopilot> basic_autopilot(new Cbasic_autopilot());
    Cautopilot* autopilot = basic_autopilot.get();
    if (!options.autopilot.empty())
    {
        headless_plugin_autopilot = load_autopilot(options.autopilot, error);
        autopilot = headless_plugin_autopilot;
        if (!autopilot)
        {
            report_error(error);
            return headless_exit_startup_failed;
        }
    }

    std::unique_ptr<std::FILE, file_closer> trace;
    if (!options.trace.empty())
    {
        trace.reset(std::fopen(options.trace.c_str(), "wb"));
        if (!trace)
        {
            report_error("cannot write the trace file '" + options.trace + "'");
            return headless_exit_startup_failed;
        }
        std::setvbuf(trace.get(), nullptr, _IOFBF, 1 << 16);
        std::fputs(trace_header().c_str(), trace.get());
    }

    // Start-up: the windowed program's, on the null driver.
    Capp_options app_options;
    app_options.driver_type = video::EDT_NULL;
    app_options.archive = headless_archive_path(options, argc > 0 ? argv[0] : "").c_str();
    app_options.telemetry = options.telemetry.c_str();
    // Engine warnings and errors only: stdout carries the lap lines.
    app_options.logging_level = ELL_WARNING;
    Capp app(app_options);
    if (!app.init())
    {
        std::cout << "Init failed!\n" << std::endl;
        report_error("start-up failed (archive '" + std::string(app_options.archive.c_str()) +
                     "'); see the lines above");
        return headless_exit_startup_failed;
    }
    if (!app.telemetry_file)
    {
        report_error("cannot write the telemetry file '" + options.telemetry + "'");
        return headless_exit_startup_failed;
    }
    // A joystick left on the desk must not steer: runs are repeatable.
    app.joysticks.clear();

    // The virtual clock: it moves only when the loop sets it.
    ITimer* timer = app.device->getTimer();
    timer->stop();
    timer->setTime(0);
    app.set_autopilot(autopilot);
    press_key(app.device, KEY_F3);

    // Frame loop: frame k at device time k * frame_ms, no waiting.
    const u32 limit_ms = headless_time_limit_ms(options);
    u32 now = 0;
    u32 frames = 0;
    bool laps_done = false;
    const auto wall_start = std::chrono::steady_clock::now();
    for (;;)
    {
        if (options.laps > 0 && app.lap_times.size() >= options.laps)
        {
            laps_done = true;
            break;
        }
        if (limit_ms - now < options.frame_ms)
            break;
        now += options.frame_ms;
        timer->setTime(now);
        if (!app.step())
            break;
        ++frames;
        if (trace)
            std::fputs(trace_line(sample_of(app, now)).c_str(), trace.get());
    }
    const auto wall_end = std::chrono::steady_clock::now();

    // Summary.
    headless_summary summary;
    summary.frames = frames;
    summary.frame_ms = options.frame_ms;
    for (u32 i = 0; i < app.lap_times.size(); ++i)
        summary.lap_times.push_back(app.lap_times[i]);
    summary.simulated_seconds = now / 1000.0;
    summary.wall_seconds = std::chrono::duration<double>(wall_end - wall_start).count();
    std::cout << format_headless_summary(summary) << std::flush;

    if (trace && (std::fflush(trace.get()) != 0 || std::ferror(trace.get())))
    {
        report_error("writing the trace file '" + options.trace + "' failed");
        return headless_exit_startup_failed;
    }
    if (options.laps > 0 && !laps_done)
    {
        char allowed[32];
        std::snprintf(allowed, sizeof allowed, "%.3f", limit_ms / 1000.0);
        report_error(std::to_string(app.lap_times.size()) + " of " + std::to_string(options.laps) +
                     " laps completed in the " + allowed + " s of simulated time allowed");
        return headless_exit_laps_not_done;
    }
    return headless_exit_done;
}
