#include "session/Csession.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>

#include "app/Capp.h"
#include "input/key_event.h"
#include "session/Ccaller_autopilot.h"
#include "session/Cconsole_gate.h"
#include "session/Cguarded_autopilot.h"
#include "session/null_application.h"
#include "session/plugin_autopilot.h"
#include "session/trace_line.h"
#include "sim/Cbasic_autopilot.h"
#include "sim/Cfront_wheel_animator.h"
#include "sim/Clidar_animator.h"
#include "sim/Crobot_animator.h"
#include "sim/lidar_seed.h"
#include "world/centre_line_from_engine.h"
#include "world/wall_contact_from_engine.h"

using namespace irr;

namespace
{
// The engine keeps one virtual clock per process (its timer functions are
// static): sessions take turns, each setting the clock before it acts.
std::mutex& engine_clock()
{
    static std::mutex mutex;
    return mutex;
}

// A car that has never been animated: the engine computed its nodes'
// absolute transformations once, when they were created, before the body
// and its parts were placed; the identity for every one of them. The first
// frame's lidars cast from there (they use the pose of the previous pass),
// so a reset must put these transformations back as they were, not merely
// place the car.
void rewind_absolute_transformations(scene::ISceneNode* node)
{
    const core::vector3df position = node->getPosition();
    const core::vector3df rotation = node->getRotation();
    const core::vector3df scale = node->getScale();
    node->setPosition(core::vector3df(0.f, 0.f, 0.f));
    node->setRotation(core::vector3df(0.f, 0.f, 0.f));
    node->setScale(core::vector3df(1.f, 1.f, 1.f));
    node->updateAbsolutePosition();
    node->setPosition(position);
    node->setRotation(rotation);
    node->setScale(scale);
    for (scene::ISceneNode* child : node->getChildren())
        rewind_absolute_transformations(child);
}

void restart_lidar(Clidar_animator* lidar, u32 seed, unsigned sensor)
{
    lidar->distance = 0.f;
    lidar->generator = lidar_generator_start(seed, sensor);
    lidar->noise = Clidar_noise();
}
}  // namespace

Csession::Csession(const session_options& options) : settings(options) {}

Csession::~Csession()
{
    std::lock_guard<std::mutex> lock(engine_clock());
    Cconsole_gate console(settings.console);
    app_.reset();
    if (trace)
        std::fclose(trace);
}

bool Csession::start()
{
    std::lock_guard<std::mutex> lock(engine_clock());
    Cconsole_gate console(settings.console);
    if (app_)
    {
        failure = "the session is already started";
        return false;
    }
    if (settings.frame_ms == 0)
    {
        failure = "the frame period must be at least 1 ms";
        return false;
    }

    // The driver first: a plug-in that cannot be loaded stops the run
    // before any file is written.
    switch (settings.driver)
    {
    case session_driver::basic:
        basic_autopilot.reset(new Cbasic_autopilot());
        driver = basic_autopilot.get();
        break;
    case session_driver::caller:
        caller_autopilot.reset(new Ccaller_autopilot());
        driver = caller_autopilot.get();
        break;
    case session_driver::plugin:
    {
        Cautopilot* loaded = load_plugin_autopilot(settings.plugin, settings.plugin_parameters, failure);
        if (!loaded)
            return false;
        plugin_autopilot.reset(new Cguarded_autopilot(loaded, settings.plugin));
        driver = plugin_autopilot.get();
        break;
    }
    }

    if (!settings.trace.empty() && !open_trace())
        return false;

    Capp_options app_options = null_application_options(settings.archive);
    app_options.telemetry = settings.telemetry.c_str();
    app_options.seed = settings.seed;
    if (settings.window)
    {
        app_options.driver_type = video::EDT_OPENGL;
        app_options.logging_level = ELL_INFORMATION;
    }
    else
        app_options.render = false;
    std::unique_ptr<Capp> app(new Capp(app_options));
    if (!app->init())
    {
        // As the windowed program says it, after the start-up lines.
        std::cout << "Init failed!\n" << std::endl;
        failure = "start-up failed (archive '" + settings.archive + "'); see the lines above";
        return false;
    }
    if (!settings.telemetry.empty() && !app->telemetry_file)
    {
        failure = app->telemetry_error;
        return false;
    }
    // Results are only worth something on the track the archive describes.
    if (!app->missing_track_meshes.empty())
    {
        failure = "the archive '" + settings.archive + "' lacks the track mesh '" +
                  app->missing_track_meshes.front() + "' (or it is unreadable)";
        return false;
    }
    // A joystick left on the desk must not steer: runs are repeatable.
    app->joysticks.clear();
    app->set_autopilot(driver);
    stop_engine_clock(*app);
    app_ = std::move(app);

    // The track as the judge sees it: its walls and, when the archive has
    // one, its centre line.
    walls = wall_contact_from_node(app_->border_node);
    centre_line_member member = load_centre_line(app_->filesystem);
    if (member.status == centre_line_member::state::loaded)
        line.reset(new Ccentre_line(std::move(*member.line)));
    else if (member.status == centre_line_member::state::malformed)
    {
        line_note =
            "centre_line.txt is malformed (" + member.error + "); laps are judged on wall contacts alone";
        std::cout << "track: " << line_note << std::endl;
    }
    else
        line_note = "the archive has no centre_line.txt; laps are judged on wall contacts alone";

    start_judging();
    switch_autopilot_on();
    read_state();
    return failure.empty();
}

bool Csession::reset()
{
    std::lock_guard<std::mutex> lock(engine_clock());
    Cconsole_gate console(settings.console);
    if (!app_)
    {
        failure = "the session is not started";
        return false;
    }
    failure.clear();
    if (plugin_autopilot)
        plugin_autopilot->failure.clear();
    Capp& app = *app_;
    app.device->getTimer()->setTime(0);

    // The race and the car as start-up left them.
    app.reset_race();
    app.in_gate = false;
    app.steering_command = 0.f;
    app.throttle_command = 0.f;
    Crobot_animator& robot = *app.robot_animator;
    robot.throttle = 0.f;
    robot.steering = 0.f;
    robot.last_update_ms = 0;
    robot.speed = 0.f;
    robot.acceleration = 0.f;
    robot.yaw_rate = 0.f;
    app.front_left_wheel_animator->steering = 0.f;
    app.front_right_wheel_animator->steering = 0.f;
    restart_lidar(app.lidar_left, settings.seed, 0);
    restart_lidar(app.lidar_right, settings.seed, 1);
    restart_lidar(app.lidar_front, settings.seed, 2);
    restart_lidar(app.lidar_top, settings.seed, 3);
    rewind_absolute_transformations(app.body_node);

    // The sinks start anew.
    if (!settings.telemetry.empty() && !app.open_telemetry())
    {
        failure = app.telemetry_error;
        return false;
    }
    if (trace)
    {
        std::fclose(trace);
        trace = nullptr;
    }
    if (!settings.trace.empty() && !open_trace())
        return false;

    start_judging();
    switch_autopilot_on();
    current = session_state();
    read_state();
    return failure.empty();
}

bool Csession::reset(u32 seed)
{
    if (app_)
    {
        // Both copies: reset() restarts the noise from settings.seed, and the
        // application keeps its own for anything that rebuilds the car.
        settings.seed = seed;
        app_->options.seed = seed;
    }
    return reset();
}

bool Csession::step(f32 steering, f32 throttle)
{
    std::lock_guard<std::mutex> lock(engine_clock());
    Cconsole_gate console(settings.console);
    if (!app_)
    {
        failure = "the session is not started";
        return false;
    }
    if (!failure.empty())
        return false;
    if (caller_autopilot)
    {
        caller_autopilot->steering = steering;
        caller_autopilot->throttle = throttle;
    }

    const u32 now = current.time_ms + settings.frame_ms;
    const u32 laps_before = app_->lap_times.size();
    const bool timing_before = !app_->first_crossing;
    app_->device->getTimer()->setTime(now);
    if (settings.window)
        app_->simulate(now);  // the window's loop takes its events and draws
    else if (!app_->step())
    {
        failure = "the engine device stopped";
        return false;
    }
    ++current.frames;
    current.time_ms = now;
    judge_frame(laps_before, timing_before);
    read_state();
    if (settings.window)
        show_judgement();

    if (plugin_autopilot && !plugin_autopilot->failure.empty())
    {
        failure = plugin_autopilot->failure;
        return false;
    }
    if (!app_->telemetry_error.empty())
    {
        failure = app_->telemetry_error;
        return false;
    }
    return !trace || write_trace();
}

bool Csession::finish()
{
    std::lock_guard<std::mutex> lock(engine_clock());
    bool written = true;
    if (trace)
    {
        written = std::fflush(trace) == 0 && !std::ferror(trace);
        written = std::fclose(trace) == 0 && written;
        trace = nullptr;
        if (!written && failure.empty())
            failure = "cannot write the trace file '" + settings.trace + "': " + std::strerror(errno);
    }
    Cconsole_gate console(settings.console);
    if (app_ && !app_->close_telemetry())
    {
        written = false;
        if (failure.empty())
            failure = app_->telemetry_error;
    }
    return written;
}

void Csession::switch_autopilot_on()
{
    // F3 through the engine's own event path at time 0: the car stops, the
    // autopilot gets its restart call and drives from the first frame.
    app_->device->getTimer()->setTime(0);
    app_->device->postEventFromUser(key_event(KEY_F3, true));
    app_->device->postEventFromUser(key_event(KEY_F3, false));
    if (plugin_autopilot && !plugin_autopilot->failure.empty())
        failure = plugin_autopilot->failure;
}

void Csession::start_judging()
{
    // The car's outline before the first frame: its start pose, which the
    // body node holds as its own (relative) transformation until it is
    // first animated.
    last_footprint = car_footprint(app_->body_node->getRelativeTransformation());
    const core::vector3df start = app_->body_node->getPosition();
    // No frame moves the car further than its top speed (about 12.6 m/s)
    // allows, with room to spare.
    const double max_step_mm = std::max(2000.0, 20.0 * settings.frame_ms);
    tracker.reset(line ? new Cprogress_tracker(*line, start.X, start.Z, max_step_mm) : nullptr);
    judge = Clap_judge(centre_line_length());
}

void Csession::judge_frame(u32 laps_before, bool timing_before)
{
    const Capp& app = *app_;
    // The lap timing looked at the previous frame's pose, at the start of
    // this frame: its passage comes before this frame's motion.
    if (app.lap_times.size() < laps_before || (timing_before && app.first_crossing))
        start_judging();  // the race was reset (F2)
    else if (app.lap_times.size() > laps_before)
        judge.passage(true, app.lap_times.getLast());
    else if (!timing_before && !app.first_crossing)
        judge.passage(false, 0.f);

    const Cwall_contact::footprint now = car_footprint(app.body_node->getAbsoluteTransformation());
    const bool contact = walls.touches_between(last_footprint, now);
    last_footprint = now;
    const core::vector3df position = app.body_node->getAbsolutePosition();
    const double progress = tracker ? tracker->update(position.X, position.Z) : 0;
    judge.motion(contact, progress);
}

void Csession::show_judgement()
{
    // Newest first, as the panel's rows list the laps.
    const std::vector<session_lap>& laps = judge.laps();
    bool valid[3] = {true, true, true};
    const u32 shown = static_cast<u32>(std::min<std::size_t>(3, laps.size()));
    for (u32 row = 0; row < shown; ++row)
        valid[row] = laps[laps.size() - 1 - row].valid;
    app_->show_judgement(judge.in_contact(), valid, shown);
}

void Csession::read_state()
{
    const Capp& app = *app_;
    const core::vector3df position = app.body_node->getAbsolutePosition();
    current.x = position.X;
    current.z = position.Z;
    current.heading_degrees = app.body_node->getRotation().Y;
    current.speed = app.robot_animator->speed;
    current.acceleration = app.robot_animator->acceleration;
    current.yaw_rate = app.robot_animator->yaw_rate;
    current.left = app.lidar_left->distance;
    current.right = app.lidar_right->distance;
    current.front = app.lidar_front->distance;
    current.top = app.lidar_top->distance;
    current.steering_command = app.steering_command;
    current.throttle_command = app.throttle_command;
    current.laps = app.lap_times.size();
    current.last_lap_s = app.lap_times.empty() ? 0.f : app.lap_times.getLast();
    current.best_lap_s = app.best_lap_seconds;
    current.timing = !app.first_crossing;
    current.in_gate = app.in_gate;
    current.lap_elapsed_ms = current.time_ms - app.last_crossing_ms;

    current.contact = judge.in_contact();
    current.contacts = judge.contact_episodes();
    current.last_lap_valid = !judge.laps().empty() && judge.laps().back().valid;
    if (tracker)
    {
        current.progress_mm = tracker->where().progress;
        current.lateral_mm = tracker->where().offset;
        current.distance_mm = tracker->progress();
    }
    current.lap_progress_mm = judge.lap_progress_mm();
}

bool Csession::open_trace()
{
    trace = std::fopen(settings.trace.c_str(), "wb");
    if (!trace)
    {
        failure = "cannot write the trace file '" + settings.trace + "': " + std::strerror(errno);
        return false;
    }
    std::setvbuf(trace, nullptr, _IOFBF, 1 << 16);
    if (std::fputs(trace_header().c_str(), trace) < 0)
    {
        failure = "cannot write the trace file '" + settings.trace + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

bool Csession::write_trace()
{
    trace_sample sample;
    sample.time_ms = current.time_ms;
    sample.x = current.x;
    sample.z = current.z;
    sample.heading_degrees = current.heading_degrees;
    sample.speed = current.speed;
    sample.left = current.left;
    sample.right = current.right;
    sample.front = current.front;
    sample.top = current.top;
    sample.has_centre_line = has_centre_line();
    sample.progress_mm = current.progress_mm;
    sample.lateral_mm = current.lateral_mm;
    sample.laps = current.laps;
    sample.contact = current.contact;
    char line[max_trace_line_chars];
    const std::size_t length = write_trace_line(line, sample);
    if (std::fwrite(line, 1, length, trace) != length)
    {
        failure = "cannot write the trace file '" + settings.trace + "': " + std::strerror(errno);
        return false;
    }
    return true;
}
