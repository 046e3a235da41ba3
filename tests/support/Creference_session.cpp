#include "tests/support/Creference_session.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <mutex>

#include "app/Capp.h"
#include "record/trace_line.h"
#include "session/Ctrack_cache.h"
#include "session/device_lifecycle.h"
#include "session/null_application.h"
#include "sim/Cbasic_autopilot.h"
#include "sim/Cfront_wheel_animator.h"
#include "sim/Clidar_animator.h"
#include "sim/Crobot_animator.h"
#include "sim/car_transformations.h"
#include "sim/lidar_seed.h"
#include "world/Ctrack.h"
#include "world/track_fingerprint.h"
#include "world/wall_contact_from_engine.h"

using namespace irr;

namespace
{
void restart_lidar(Clidar_animator* lidar, u32 seed, unsigned sensor)
{
    lidar->distance = 0.f;
    lidar->generator = lidar_generator_start(seed, sensor);
    lidar->noise = Clidar_noise();
}
}  // namespace

Creference_session::Creference_session(const session_options& options)
    : settings(options), silent(new std::ostream(nullptr))
{
}

Creference_session::~Creference_session()
{
    std::lock_guard<std::mutex> lock(device_lifecycle());
    app_.reset();
}

bool Creference_session::start()
{
    Cautopilot* driver = nullptr;
    if (settings.driver == session_driver::basic)
    {
        basic_autopilot.reset(new Cbasic_autopilot());
        driver = basic_autopilot.get();
    }
    std::ostream& console = settings.console ? std::cout : *silent;
    Capp_options app_options = null_application_options(settings.archive);
    app_options.telemetry = settings.telemetry.c_str();
    app_options.seed = settings.seed;
    app_options.start = settings.start;
    draw_variation();
    app_options.variation = drawn;
    app_options.console = &console;
    app_options.render = false;
    bool started;
    {
        std::lock_guard<std::mutex> lock(device_lifecycle());
        std::string unread;
        const Ctrack_cache::shared_archive shared = Ctrack_cache::process().archive(settings.archive, unread);
        app_options.track = shared.track;
        app_options.archive_contents = shared.contents;
        app_.reset(new Capp(app_options));
        started = app_->init();
        if (!started)
            app_.reset();
    }
    if (!started)
    {
        failure = "start-up failed";
        return false;
    }
    app_->joysticks.clear();
    app_->set_autopilot(driver);
    walls = Ctrack::walls_of(app_->options.track);
    line = Ctrack::centre_line_of(app_->options.track);
    // The trace's first lines as a session writes them: the track's facts.
    trace_facts facts;
    facts.track = line && !line->name().empty() ? line->name()
                                                : std::filesystem::path(settings.archive).stem().string();
    facts.walls = walls_fingerprint(app_->border_node);
    first_lines = trace_facts_line(facts) + trace_header();
    if (!settings.trace.empty() && !trace.open(settings.trace, first_lines))
    {
        failure = trace.error();
        return false;
    }
    start_judging();
    switch_autopilot_on();
    read_state();
    return true;
}

bool Creference_session::reset()
{
    stopped = true;
    driving = false;
    frame_passage = lap_event();
    Capp& app = *app_;
    app.reset_race(0);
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
    draw_variation();
    app.vary_car(drawn ? &*drawn : nullptr);
    app.options.variation = drawn;
    rewind_absolute_transformations(app.body_node);
    if (!settings.telemetry.empty() && !app.open_telemetry())
    {
        failure = app.telemetry_error;
        return false;
    }
    if (!settings.trace.empty() && !trace.open(settings.trace, first_lines))
    {
        failure = trace.error();
        return false;
    }
    start_judging();
    current = frame_record();
    switch_autopilot_on();
    read_state();
    stopped = false;
    return true;
}

bool Creference_session::reset(u32 seed)
{
    settings.seed = seed;
    app_->options.seed = seed;
    return reset();
}

void Creference_session::draw_variation()
{
    drawn.reset();
    if (settings.vary)
        drawn = draw_car_variation(settings.vary->ranges, settings.seed);
}

void Creference_session::reset_race()
{
    app_->reset_race(current.time_ms);
    start_judging();
}

bool Creference_session::step(f32 steering, f32 throttle)
{
    return drive(steering, throttle) && record();
}

bool Creference_session::drive(f32 steering, f32 throttle)
{
    if (stopped || driving)
        return false;
    Capp& app = *app_;
    held_position = app.body_node->getPosition();
    held_rotation = app.body_node->getRotation();
    held_speed = app.robot_animator->speed;
    const f32 commands[2] = {steering, throttle};
    frame_passage = app.advance(current.time_ms + settings.frame_ms,
                                settings.driver == session_driver::caller ? commands : nullptr);
    driving = true;
    return true;
}

void Creference_session::hold()
{
    if (!driving)
        return;
    Capp& app = *app_;
    app.body_node->setPosition(held_position);
    app.body_node->setRotation(held_rotation);
    update_absolute_transformations(app.body_node);
    Crobot_animator& robot = *app.robot_animator;
    robot.acceleration = -held_speed / (static_cast<f32>(settings.frame_ms) / 1000.f);
    robot.speed = 0.f;
    robot.yaw_rate = 0.f;
}

lidar_obstacle Creference_session::body() const
{
    return body_obstacle(app_->body_node->getAbsoluteTransformation());
}

Cwall_contact::footprint Creference_session::footprint() const
{
    return car_footprint(app_->body_node->getAbsoluteTransformation());
}

void Creference_session::see_obstacles(const std::vector<lidar_obstacle>* boxes)
{
    for (Clidar_animator* lidar : {app_->lidar_left, app_->lidar_right, app_->lidar_front})
        lidar->obstacles = boxes;
}

bool Creference_session::record()
{
    if (!driving)
        return false;
    driving = false;
    stopped = !record_frame();
    return !stopped;
}

bool Creference_session::record_frame()
{
    const u32 now = current.time_ms + settings.frame_ms;
    app_->write_telemetry(now, app_->throttle_command, app_->steering_command);
    current.frames += 1;
    current.time_ms = now;
    judge_frame(frame_passage);
    read_state();
    if (!app_->telemetry_error.empty())
    {
        failure = app_->telemetry_error;
        return false;
    }
    char text[max_trace_line_chars];
    if (trace.is_open() && !trace.write(text, write_trace_line(text, current, has_centre_line())))
    {
        failure = trace.error();
        return false;
    }
    return true;
}

bool Creference_session::finish()
{
    bool written = trace.close();
    if (app_ && !app_->close_telemetry())
        written = false;
    return written;
}

void Creference_session::switch_autopilot_on()
{
    app_->start_autopilot(0);
}

void Creference_session::start_judging()
{
    last_footprint = car_footprint(app_->body_node->getRelativeTransformation());
    const core::vector3df start = app_->body_node->getPosition();
    const double max_step_mm = std::max(2000.0, 20.0 * settings.frame_ms);
    tracker.reset(line ? new Cprogress_tracker(*line, start.X, start.Z, max_step_mm) : nullptr);
    judge = Clap_judge(line ? line->length() : 0);
}

void Creference_session::judge_frame(const lap_event& lap)
{
    const Capp& app = *app_;
    if (lap.what == lap_event::kind::lap_completed)
        judge.passage(true, lap.lap_s);
    else if (lap.what == lap_event::kind::timing_started)
        judge.passage(false, 0.f);
    const Cwall_contact::footprint now = car_footprint(app.body_node->getAbsoluteTransformation());
    const bool contact = walls->touches_between(last_footprint, now);
    last_footprint = now;
    const core::vector3df position = app.body_node->getAbsolutePosition();
    const double progress = tracker ? tracker->update(position.X, position.Z) : 0;
    judge.motion(contact, progress);
}

void Creference_session::read_state()
{
    const Capp& app = *app_;
    const core::vector3df position = app.body_node->getPosition();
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
