#include "session/Csession.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>

#include "app/Capp.h"
#include "plugin/Cguarded_autopilot.h"
#include "plugin/plugin_autopilot.h"
#include "record/replay_record.h"
#include "record/trace_line.h"
#include "session/Ctrack_cache.h"
#include "session/Cwindow_keys.h"
#include "session/device_lifecycle.h"
#include "session/null_application.h"
#include "sim/Cbasic_autopilot.h"
#include "sim/Cfront_wheel_animator.h"
#include "sim/Clidar_animator.h"
#include "sim/Crobot_animator.h"
#include "sim/car_transformations.h"
#include "sim/lidar_obstacle.h"
#include "sim/lidar_seed.h"
#include "world/Ctrack.h"
#include "world/centre_line_from_engine.h"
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

Csession::Csession(const session_options& options) : settings(options), silent(new std::ostream(nullptr)) {}

Csession::~Csession()
{
    {
        std::lock_guard<std::mutex> lock(device_lifecycle());
        app_.reset();
    }
}

bool Csession::start()
{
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
    // before any file is written. A caller drives with the commands it
    // gives each step, so the application has no autopilot to ask.
    Cautopilot* driver = nullptr;
    switch (settings.driver)
    {
    case session_driver::basic:
        basic_autopilot.reset(new Cbasic_autopilot());
        driver = basic_autopilot.get();
        break;
    case session_driver::caller:
        break;
    case session_driver::plugin:
    {
        plugin_state_hooks hooks;
        Cautopilot* loaded =
            load_plugin_autopilot(settings.plugin, settings.plugin_parameters, failure, &hooks);
        if (!loaded)
            return false;
        plugin_autopilot.reset(new Cguarded_autopilot(loaded, settings.plugin, hooks));
        driver = plugin_autopilot.get();
        break;
    }
    }

    if (!open_sinks())
        return false;

    std::ostream& console = settings.console ? std::cout : *silent;
    Capp_options app_options = null_application_options(settings.archive);
    app_options.telemetry = settings.telemetry.c_str();
    app_options.seed = settings.seed;
    app_options.start = settings.start;
    draw_variation();
    app_options.variation = drawn;
    app_options.console = &console;
    if (settings.window)
    {
        app_options.driver_type = video::EDT_OPENGL;
        app_options.logging_level = ELL_INFORMATION;
    }
    else
        app_options.render = false;
    std::unique_ptr<Capp> app;
    bool started;
    {
        std::lock_guard<std::mutex> lock(device_lifecycle());
        // Without a window the track, and the archive's members it was
        // loaded from, are the ones every session on the same archive shares
        // (its first load makes a device of its own, hence under the lock).
        // A file the cache cannot read is left to the application's
        // start-up, which says why in its own words.
        if (!settings.window)
        {
            std::string unread;
            const Ctrack_cache::shared_archive shared =
                Ctrack_cache::process().archive(settings.archive, unread);
            app_options.track = shared.track;
            app_options.archive_contents = shared.contents;
        }
        else
            // A window reads its archive itself, unless it was made in
            // memory (a generated track's): then it mounts those members.
            app_options.archive_contents = Ctrack_cache::process().made_members(settings.archive);
        app.reset(new Capp(app_options));
        started = app->init();
        if (!started)
            app.reset();  // its device goes under the lock too
    }
    if (!started)
    {
        // As the windowed program says it, after the start-up lines.
        console << "Init failed!\n" << std::endl;
        failure = "start-up failed (archive '" + settings.archive + "'); see the lines above";
        return false;
    }
    if (!settings.telemetry.empty() && !app->telemetry_file)
    {
        failure = app->telemetry_error;
        std::lock_guard<std::mutex> lock(device_lifecycle());
        app.reset();
        return false;
    }
    // Results are only worth something on the track the archive describes.
    if (!app->missing_track_meshes.empty())
    {
        failure = "the archive '" + settings.archive + "' lacks the track mesh '" +
                  app->missing_track_meshes.front() + "' (or it is unreadable)";
        std::lock_guard<std::mutex> lock(device_lifecycle());
        app.reset();
        return false;
    }
    // A joystick left on the desk must not steer: runs are repeatable.
    app->joysticks.clear();
    app->set_autopilot(driver);
    app_ = std::move(app);
    if (settings.window)
    {
        // The window's keys act at the session's time.
        window_keys.reset(new Cwindow_keys(
            *app_, [this] { return current.time_ms; }, [this] { start_judging(); }));
        app_->device->setEventReceiver(window_keys.get());
    }

    // The track as the judge sees it: its walls and, when the archive has
    // one, its centre line.
    fingerprint = walls_fingerprint(app_->border_node);
    centre_line_member own_member;
    const centre_line_member* member = &own_member;
    if (const std::shared_ptr<const Ctrack>& track = app_->options.track)
    {
        walls = Ctrack::walls_of(track);
        line = Ctrack::centre_line_of(track);
        member = &track->centre_line();
    }
    else
    {
        walls = std::make_shared<const Cwall_contact>(wall_contact_from_node(app_->border_node));
        own_member = load_centre_line(app_->filesystem);
        if (own_member.line)
            line = std::make_shared<const Ccentre_line>(std::move(*own_member.line));
    }
    if (member->status == centre_line_member::state::malformed)
    {
        line_note =
            "centre_line.txt is malformed (" + member->error + "); laps are judged on wall contacts alone";
        console << "track: " << line_note << std::endl;
    }
    else if (member->status == centre_line_member::state::absent)
        line_note = "the archive has no centre_line.txt; laps are judged on wall contacts alone";

    // The trace was opened first (a trace that cannot be written stops the
    // start before anything is made); its first lines name the track, which
    // is known from here.
    if (trace.is_open())
    {
        const std::string first = trace_first_lines();
        if (!trace.write(first.data(), first.size()))
        {
            failure = trace.error();
            stopped = true;
            return false;
        }
    }
    start_judging();
    if (!open_replay())
    {
        stopped = true;
        return false;
    }
    switch_autopilot_on();
    read_state();
    stopped = !failure.empty();
    return !stopped;
}

bool Csession::change_track(const std::string& archive)
{
    if (!app_)
    {
        failure = "the session is not started";
        return false;
    }
    if (!finish())
    {
        stopped = true;
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(device_lifecycle());
        app_.reset();
    }
    // What start() finds anew for the new track, and the frame state as a
    // session that was never stepped has it.
    window_keys.reset();
    walls.reset();
    line.reset();
    line_note.clear();
    tracker.reset();
    fingerprint = 0;
    current = frame_record();
    driving = false;
    frame_passage = lap_event();
    failure.clear();
    stopped = false;
    settings.archive = archive;
    if (start())
        return true;
    stopped = true;
    return false;
}

bool Csession::reset()
{
    if (!app_)
    {
        failure = "the session is not started";
        return false;
    }
    failure.clear();
    if (plugin_autopilot)
        plugin_autopilot->failure.clear();
    // Until the sinks are open again and the autopilot has restarted.
    stopped = true;
    driving = false;
    frame_passage = lap_event();
    Capp& app = *app_;

    // The race and the car as start-up left them.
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

    // The sinks start anew.
    if (!settings.telemetry.empty() && !app.open_telemetry())
    {
        failure = app.telemetry_error;
        return false;
    }
    if (!open_sinks() || !open_replay())
        return false;

    start_judging();
    current = frame_record();
    switch_autopilot_on();
    read_state();
    stopped = !failure.empty();
    return !stopped;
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

void Csession::set_variation(const std::optional<vary_request>& vary)
{
    settings.vary = vary;
}

void Csession::draw_variation()
{
    drawn.reset();
    if (settings.vary)
        drawn = draw_car_variation(settings.vary->ranges, settings.seed);
}

void Csession::reset_race()
{
    if (!app_)
        return;
    app_->reset_race(current.time_ms);
    start_judging();
}

bool Csession::step(f32 steering, f32 throttle)
{
    return drive(steering, throttle) && record();
}

bool Csession::drive(f32 steering, f32 throttle)
{
    if (!app_)
    {
        failure = "the session is not started";
        return false;
    }
    if (stopped || driving)
        return false;
    // The frame at the session's next time, with the caller's commands when
    // the caller drives; the window's own loop takes its events and draws.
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

void Csession::hold()
{
    if (!driving)
        return;
    Capp& app = *app_;
    app.body_node->setPosition(held_position);
    app.body_node->setRotation(held_rotation);
    // The lidars cast the next frame from the nodes' absolute pose: the
    // held one.
    update_absolute_transformations(app.body_node);
    Crobot_animator& robot = *app.robot_animator;
    // Stopped within the frame from the speed it had.
    robot.acceleration = -held_speed / (static_cast<f32>(settings.frame_ms) / 1000.f);
    robot.speed = 0.f;
    robot.yaw_rate = 0.f;
}

Cwall_contact::footprint Csession::footprint() const
{
    return car_footprint(app_->body_node->getAbsoluteTransformation());
}

lidar_obstacle Csession::body() const
{
    return body_obstacle(app_->body_node->getAbsoluteTransformation());
}

void Csession::see_obstacles(const std::vector<lidar_obstacle>* boxes)
{
    if (!app_)
        return;
    // The top lidar sees only the arch.
    for (Clidar_animator* lidar : {app_->lidar_left, app_->lidar_right, app_->lidar_front})
        lidar->obstacles = boxes;
}

bool Csession::record()
{
    if (!driving)
        return false;
    driving = false;
    stopped = !record_frame();
    return !stopped;
}

bool Csession::record_frame()
{
    const u32 now = current.time_ms + settings.frame_ms;
    app_->write_telemetry(now, app_->throttle_command, app_->steering_command);
    current.frames += 1;
    current.time_ms = now;
    judge_frame(frame_passage);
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
    return write_sinks();
}

bool Csession::finish()
{
    bool written = true;
    for (Cline_file* file : {&trace, &replay})
        if (!file->close())
        {
            written = false;
            if (failure.empty())
                failure = file->error();
        }
    if (app_ && !app_->close_telemetry())
    {
        written = false;
        if (failure.empty())
            failure = app_->telemetry_error;
    }
    return written;
}

void Csession::console_to(std::ostream& out)
{
    if (app_)
        app_->options.console = &out;
}

bool Csession::snapshot(session_snapshot& out)
{
    if (!app_)
    {
        failure = "the session is not started";
        return false;
    }
    const Capp& app = *app_;
    session_snapshot s;
    s.track = fingerprint;
    s.frame_ms = settings.frame_ms;
    s.record = current;

    const core::vector3df position = app.body_node->getPosition();
    const core::vector3df rotation = app.body_node->getRotation();
    s.position[0] = position.X;
    s.position[1] = position.Y;
    s.position[2] = position.Z;
    s.rotation[0] = rotation.X;
    s.rotation[1] = rotation.Y;
    s.rotation[2] = rotation.Z;
    const Crobot_animator& robot = *app.robot_animator;
    s.throttle = robot.throttle;
    s.steering = robot.steering;
    s.last_update_ms = robot.last_update_ms;
    s.speed = robot.speed;
    s.acceleration = robot.acceleration;
    s.yaw_rate = robot.yaw_rate;
    s.wheel_steering[0] = app.front_left_wheel_animator->steering;
    s.wheel_steering[1] = app.front_right_wheel_animator->steering;
    const Clidar_animator* const lidars[4] = {app.lidar_left, app.lidar_right, app.lidar_front,
                                              app.lidar_top};
    for (int i = 0; i < 4; ++i)
    {
        s.lidars[i].distance = lidars[i]->distance;
        s.lidars[i].generator = lidars[i]->generator;
        s.lidars[i].saved = lidars[i]->noise.saved;
        s.lidars[i].saved_available = lidars[i]->noise.saved_available;
    }

    s.autopilot_active = app.autopilot_active;
    s.user_steering = app.user_steering;
    s.user_throttle = app.user_throttle;
    s.first_crossing = app.first_crossing;
    s.last_crossing_ms = app.last_crossing_ms;
    s.lap_count = app.lap_count;
    s.best_lap_seconds = app.best_lap_seconds;
    s.lap_times.assign(app.lap_times.const_pointer(), app.lap_times.const_pointer() + app.lap_times.size());
    s.in_gate = app.in_gate;
    s.steering_command = app.steering_command;
    s.throttle_command = app.throttle_command;

    s.has_variation = drawn.has_value();
    if (drawn)
        s.variation = *drawn;
    for (const Ccommand_delay::commands& c : robot.delay.pending())
    {
        s.delayed.push_back(c.throttle);
        s.delayed.push_back(c.steering);
    }
    for (int i = 0; i < 4; ++i)
        s.dropout_generators[i] = lidars[i]->dropout_generator;

    s.judge = judge.save();
    s.has_tracker = tracker != nullptr;
    if (tracker)
        s.tracker = tracker->save();
    s.last_footprint = last_footprint;

    if (plugin_autopilot && !plugin_autopilot->save(s.autopilot, failure))
        return false;
    out = std::move(s);
    return true;
}

bool Csession::restore(const session_snapshot& s)
{
    if (!app_)
    {
        failure = "the session is not started";
        return false;
    }
    // Every check before anything changes.
    if (s.track != fingerprint)
    {
        failure = "the snapshot is of another track";
        return false;
    }
    if (s.frame_ms != settings.frame_ms)
    {
        failure = "the snapshot was taken at " + std::to_string(s.frame_ms) +
                  " ms frames, this session makes " + std::to_string(settings.frame_ms) + " ms frames";
        return false;
    }
    if (s.has_tracker != (tracker != nullptr))
    {
        failure = "the snapshot does not fit this session's track";
        return false;
    }
    // The plug-in's own state first: it is the one part that may refuse.
    std::string refusal;
    if (plugin_autopilot && !s.autopilot.empty() && !plugin_autopilot->restore(s.autopilot, refusal))
    {
        failure = refusal;
        return false;
    }
    failure.clear();
    if (plugin_autopilot)
        plugin_autopilot->failure.clear();
    stopped = false;
    driving = false;
    frame_passage = lap_event();

    Capp& app = *app_;
    // The car of the snapshot first: its lidar mounts are part of the pose
    // the lidars cast from.
    drawn.reset();
    if (s.has_variation)
        drawn = s.variation;
    app.vary_car(drawn ? &*drawn : nullptr);
    app.options.variation = drawn;
    if (app.robot_animator->varied)
    {
        std::vector<Ccommand_delay::commands> delayed;
        for (std::size_t i = 0; i + 1 < s.delayed.size(); i += 2)
            delayed.push_back({s.delayed[i], s.delayed[i + 1]});
        app.robot_animator->delay.restore(delayed);
    }
    app.body_node->setPosition(core::vector3df(s.position[0], s.position[1], s.position[2]));
    app.body_node->setRotation(core::vector3df(s.rotation[0], s.rotation[1], s.rotation[2]));
    // The lidars cast from the pose the latest frame left; before the
    // first frame that is the nodes as created.
    if (s.record.frames == 0)
        rewind_absolute_transformations(app.body_node);
    else
        update_absolute_transformations(app.body_node);
    Crobot_animator& robot = *app.robot_animator;
    robot.throttle = s.throttle;
    robot.steering = s.steering;
    robot.last_update_ms = s.last_update_ms;
    robot.speed = s.speed;
    robot.acceleration = s.acceleration;
    robot.yaw_rate = s.yaw_rate;
    app.front_left_wheel_animator->steering = s.wheel_steering[0];
    app.front_right_wheel_animator->steering = s.wheel_steering[1];
    Clidar_animator* const lidars[4] = {app.lidar_left, app.lidar_right, app.lidar_front, app.lidar_top};
    for (int i = 0; i < 4; ++i)
    {
        lidars[i]->distance = s.lidars[i].distance;
        lidars[i]->generator = s.lidars[i].generator;
        lidars[i]->noise.saved = s.lidars[i].saved;
        lidars[i]->noise.saved_available = s.lidars[i].saved_available;
        if (app.robot_animator->varied)
            lidars[i]->dropout_generator = s.dropout_generators[i];
    }

    app.autopilot_active = s.autopilot_active;
    app.user_steering = s.user_steering;
    app.user_throttle = s.user_throttle;
    app.first_crossing = s.first_crossing;
    app.last_crossing_ms = s.last_crossing_ms;
    app.lap_count = s.lap_count;
    app.best_lap_seconds = s.best_lap_seconds;
    app.lap_times.set_used(0);
    for (f32 t : s.lap_times)
        app.lap_times.push_back(t);
    app.in_gate = s.in_gate;
    app.steering_command = s.steering_command;
    app.throttle_command = s.throttle_command;

    judge.restore(s.judge);
    if (tracker)
        tracker->restore(s.tracker);
    last_footprint = s.last_footprint;
    current = s.record;
    return true;
}

void Csession::switch_autopilot_on()
{
    // F3's action at time 0: the car stops, the autopilot gets its restart
    // call and drives from the first frame.
    app_->start_autopilot(0);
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

void Csession::judge_frame(const lap_event& lap)
{
    const Capp& app = *app_;
    // The lap timing looked at the previous frame's pose, at the start of
    // this frame: its passage comes before this frame's motion.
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

void Csession::show_judgement()
{
    // Newest first, as the panel's rows list the laps.
    const std::vector<session_lap>& laps = judge.laps();
    bool valid[3] = {true, true, true};
    const u32 shown = static_cast<u32>(std::min<std::size_t>(3, laps.size()));
    for (u32 row = 0; row < shown; ++row)
        valid[row] = laps[laps.size() - 1 - row].valid;
    app_->show_judgement(current.contact, valid, shown);
}

void Csession::read_state()
{
    const Capp& app = *app_;
    // The body's own translation: a child of the root, so its absolute one
    // once animated, and its start pose before the first frame.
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

void Csession::keep_frames(bool keep)
{
    settings.keep_frames = keep;
    if (!keep)
        kept = std::vector<unsigned char>();
}

trace_facts Csession::trace_facts_of_run() const
{
    trace_facts facts;
    facts.track = line && !line->name().empty() ? line->name()
                                                : std::filesystem::path(settings.archive).stem().string();
    facts.walls = fingerprint;
    // The built-in car is the only one: trace_facts' own default.
    return facts;
}

std::string Csession::trace_first_lines() const
{
    return trace_facts_line(trace_facts_of_run()) +
           (settings.trace_command_age ? trace_command_age_header() : trace_header());
}

bool Csession::open_sinks()
{
    kept.clear();
    // Before the track is loaded (at start) the first lines wait for it.
    if (!settings.trace.empty() && !trace.open(settings.trace, app_ ? trace_first_lines() : std::string()))
    {
        failure = trace.error();
        return false;
    }
    return true;
}

std::string Csession::replay_header_bytes() const
{
    replay_header_fields header;
    header.frame_ms = settings.frame_ms;
    header.seed = settings.seed;
    header.track = fingerprint;
    header.has_centre_line = has_centre_line();
    header.label = std::filesystem::path(settings.archive).filename().string();
    return replay_header(header);
}

bool Csession::open_replay()
{
    if (settings.replay.empty())
        return true;
    if (!replay.open(settings.replay, replay_header_bytes()))
    {
        failure = replay.error();
        return false;
    }
    return true;
}

bool Csession::write_sinks()
{
    // One record for the kept frames and the replay file alike.
    unsigned char record[replay_record_bytes];
    if (settings.keep_frames || replay.is_open())
        write_replay_record(record, current);
    if (settings.keep_frames)
        kept.insert(kept.end(), record, record + sizeof record);
    char text[max_trace_line_chars + max_command_age_chars];
    std::size_t length = trace.is_open() ? write_trace_line(text, current, has_centre_line()) : 0;
    if (settings.trace_command_age && length > 0)
        length = length - 1 + write_command_age(text + length - 1, age_frames, age_ms);
    if (settings.trace_command_age && length > 0)
        text[length++] = '\n';
    if (trace.is_open() && !trace.write(text, length))
    {
        failure = trace.error();
        return false;
    }
    if (replay.is_open() && !replay.write(record, sizeof record))
    {
        failure = replay.error();
        return false;
    }
    return true;
}
