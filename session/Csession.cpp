#include "session/Csession.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>

#include "app/Capp.h"
#include "app/telemetry_line.h"
#include "judge/run_rule.h"
#include "plugin/Cguarded_autopilot.h"
#include "plugin/plugin_autopilot.h"
#include "record/replay_record.h"
#include "record/trace_line.h"
#include "session/Ctrack_cache.h"
#include "session/Cwindow_keys.h"
#include "session/device_lifecycle.h"
#include "session/null_application.h"
#include "session/window_car.h"
#include "sim/Cbasic_autopilot.h"
#include "world/Ctrack.h"
#include "world/track_fingerprint.h"
#include "world/wall_contact_from_engine.h"

using namespace irr;

namespace
{
// Every session that exists, for finish_every_session; never destroyed (a
// process's end may still look at it).
std::mutex& sessions_lock()
{
    static std::mutex* const lock = new std::mutex;
    return *lock;
}
std::vector<Csession*>& every_session()
{
    static std::vector<Csession*>* const sessions = new std::vector<Csession*>;
    return *sessions;
}
}  // namespace

Csession::Csession(const session_options& options) : settings(options), silent(new std::ostream(nullptr))
{
    const std::lock_guard<std::mutex> lock(sessions_lock());
    every_session().push_back(this);
}

void Csession::finish_every_session()
{
    const std::lock_guard<std::mutex> lock(sessions_lock());
    for (Csession* session : every_session())
        session->finish();
}

Csession::~Csession()
{
    {
        const std::lock_guard<std::mutex> lock(sessions_lock());
        std::vector<Csession*>& sessions = every_session();
        sessions.erase(std::find(sessions.begin(), sessions.end(), this));
    }
    {
        std::lock_guard<std::mutex> lock(device_lifecycle());
        window_keys.reset();
        app_.reset();
    }
}

bool Csession::start()
{
    if (track_)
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
    // gives each step, so there is no autopilot to ask.
    driver = nullptr;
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
        if (settings.isolate)
        {
            // In a process of its own: loaded and made there.
            if (!start_isolated_driver())
                return false;
            break;
        }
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

    opened_files = true;
    if (!open_sinks())
        return false;

    console = settings.console ? &std::cout : silent.get();
    // The windowed program's start-up: its console lines and its checks of
    // the archive, in its own words. The application stays only to draw a
    // window; without one its device goes as soon as it has started.
    Capp_options app_options = null_application_options(settings.archive);
    app_options.telemetry = "";
    app_options.seed = settings.seed;
    app_options.start = settings.start;
    draw_variation();
    app_options.variation = drawn;
    app_options.console = console;
    if (settings.window)
    {
        app_options.driver_type = video::EDT_OPENGL;
        app_options.logging_level = ELL_INFORMATION;
    }
    else
        app_options.render = false;
    std::unique_ptr<Capp> app;
    Ctrack_cache::shared_archive shared;
    std::string unshared;  // why not: the application's start-up says it in its own words
    bool started;
    {
        std::lock_guard<std::mutex> lock(device_lifecycle());
        // The track, and the archive's members it was loaded from, are the
        // ones every session on the same archive shares (its first load
        // makes a device of its own, hence under the lock). A file the
        // cache cannot read is left to the application's start-up, which
        // says why in its own words.
        if (!settings.window)
        {
            shared = Ctrack_cache::process().archive(settings.archive, unshared);
            app_options.track = shared.track;
            app_options.archive_contents = shared.contents;
        }
        else
            // A window reads its archive itself, unless it was made in
            // memory (a generated track's): then it mounts those members.
            app_options.archive_contents = Ctrack_cache::process().made_members(settings.archive);
        app.reset(new Capp(app_options));
        started = app->init();
        // A window's track, or one the cache could not share (an archive
        // that is a folder): the car drives on a track of its own, loaded
        // from the archive the application mounted.
        if (started && !shared.track && app->missing_track_meshes.empty())
            shared.track = std::make_shared<const Ctrack>(app->smgr);
        if (!started)
            app.reset();  // its device goes under the lock too
    }
    if (!started)
    {
        // As the windowed program says it, after the start-up lines.
        *console << "Init failed!\n" << std::endl;
        failure = "start-up failed (archive '" + settings.archive + "'); see the lines above";
        return false;
    }
    const auto let_go = [&app]
    {
        std::lock_guard<std::mutex> lock(device_lifecycle());
        app.reset();
    };
    // The telemetry file, created where the windowed program creates it:
    // at the end of its start-up.
    if (!open_telemetry())
    {
        let_go();
        return false;
    }
    // Results are only worth something on the track the archive describes.
    if (!app->missing_track_meshes.empty())
    {
        failure = "the archive '" + settings.archive + "' lacks the track mesh '" +
                  app->missing_track_meshes.front() + "' (or it is unreadable)";
        let_go();
        return false;
    }
    fingerprint = walls_fingerprint(app->border_node);
    if (settings.window)
    {
        // A joystick left on the desk must not steer: runs are repeatable.
        // The window's application drives nothing: the session's car does.
        app->joysticks.clear();
        app->set_autopilot(nullptr);
        app->autopilot_active = false;
        app_ = std::move(app);
        window_keys.reset(new Cwindow_keys(*app_, {[this] { reset_race(); }, [this] { start_autopilot(); },
                                                   [this]
                                                   {
                                                       stop_autopilot();
                                                   }}));
        app_->device->setEventReceiver(window_keys.get());
    }
    else
        let_go();

    // The track as the car and the judge see it: its walls and, when the
    // archive has one, its centre line.
    track_ = shared.track;
    world = track_world(*track_);
    walls = Ctrack::walls_of(track_);
    line = Ctrack::centre_line_of(track_);
    find_reach();
    const centre_line_member& member = track_->centre_line();
    if (member.status == centre_line_member::state::malformed)
    {
        line_note =
            "centre_line.txt is malformed (" + member.error + "); laps are judged on wall contacts alone";
        *console << "track: " << line_note << std::endl;
    }
    else if (member.status == centre_line_member::state::absent)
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
    start_car();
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

bool Csession::start_isolated_driver()
{
    Cisolated_autopilot::options isolated;
    isolated.host =
        settings.plugin_host.empty() ? Cisolated_autopilot::host_beside_program() : settings.plugin_host;
    isolated.plugin = settings.plugin;
    isolated.parameters = settings.plugin_parameters;
    isolated.frame_ms = settings.frame_ms;
    isolated.seed = settings.seed;
    isolated.frame_timeout_s = settings.frame_timeout_s;
    std::unique_ptr<Cisolated_autopilot> started = Cisolated_autopilot::start(isolated, failure);
    if (!started)
        return false;
    plugin_autopilot.reset(new Cguarded_autopilot(std::move(started), settings.plugin));
    driver = plugin_autopilot.get();
    return true;
}

bool Csession::revive_driver()
{
    // Its process ended (a crash, an exit, a timeout): a new one, as the
    // session's start made it, for what begins again.
    if (plugin_autopilot && plugin_autopilot->isolated && !plugin_autopilot->isolated->failure().empty())
        return start_isolated_driver();
    return true;
}

void Csession::find_reach()
{
    // The floor a car drives on: its walls' box, with the start in it.
    snapshot_reach r;
    r.frame_ms = settings.frame_ms;
    r.min_x = r.max_x = settings.start.x;
    r.min_z = r.max_z = settings.start.z;
    for (const Cwall_contact::triangle& t : track_->floor_walls())
        for (const Cwall_contact::point& p : {t.a, t.b, t.c})
        {
            r.min_x = std::min(r.min_x, p.x);
            r.max_x = std::max(r.max_x, p.x);
            r.min_z = std::min(r.min_z, p.z);
            r.max_z = std::max(r.max_z, p.z);
        }
    r.start_heading = settings.start.heading_degrees;
    r.line_mm = line ? line->length() : 0;
    r.line_points = line ? line->points().size() : 0;
    reach = r;
}

void Csession::start_car()
{
    car_ = starting_car(model_->description, settings.start, settings.seed);
}

bool Csession::change_track(const std::string& archive)
{
    if (!track_)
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
        window_keys.reset();
        app_.reset();
    }
    // What start() finds anew for the new track, and the frame state as a
    // session that was never stepped has it.
    track_.reset();
    world = car_world();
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
    is_parked = false;
    refused_commands = false;
    telemetry_said = false;
    settings.archive = archive;
    if (start())
        return true;
    stopped = true;
    return false;
}

bool Csession::reset()
{
    if (!track_)
    {
        failure = "the session is not started";
        return false;
    }
    failure.clear();
    // Until the sinks are open again and the autopilot has restarted.
    stopped = true;
    if (!revive_driver())
        return false;
    if (plugin_autopilot)
        plugin_autopilot->failure.clear();
    is_parked = false;
    refused_commands = false;
    driving = false;
    frame_passage = lap_event();

    // The race and the car as start-up left them.
    draw_variation();
    start_car();
    if (app_)
    {
        app_->vary_car(drawn ? &*drawn : nullptr);
        app_->options.variation = drawn;
    }

    // The sinks start anew.
    telemetry_said = false;
    if (!open_telemetry() || !open_sinks() || !open_replay())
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
    if (track_)
    {
        settings.seed = seed;
        if (app_)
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
    model_ = drawn && !is_model_car(*drawn) ? make_car_model(described_car(*drawn)) : built_in_car();
}

void Csession::set_car(const car_description& car)
{
    model_ = make_car_model(car);
}

void Csession::reset_race()
{
    if (!track_)
        return;
    ::reset_race(car_, settings.start, current.time_ms);
    start_judging();
}

void Csession::start_autopilot()
{
    if (!track_)
        return;
    ::start_autopilot(car_, current.time_ms, driver);
}

void Csession::stop_autopilot()
{
    ::stop_autopilot(car_);
}

void Csession::set_autopilot_active(bool active)
{
    car_.autopilot_active = active;
}

bool Csession::step(f32 steering, f32 throttle)
{
    return drive(steering, throttle) && record();
}

bool Csession::drive(f32 steering, f32 throttle)
{
    if (!track_)
    {
        failure = "the session is not started";
        return false;
    }
    if (stopped || driving)
        return false;
    // Time never wraps: no frame past the cap of every run.
    if (static_cast<double>(current.time_ms) + settings.frame_ms > max_run_ms)
    {
        failure = "the session's time would pass " + std::to_string(max_run_ms / 1000) +
                  " s, the longest a run lasts; reset it";
        return false;
    }
    // The frame at the session's next time, with the caller's commands when
    // the caller drives.
    held_position = car_.position;
    held_rotation = car_.rotation;
    held_speed = car_.speed;
    const f32 commands[2] = {steering, throttle};
    car_drive how;
    how.commands = settings.driver == session_driver::caller && !is_parked ? commands : nullptr;
    how.autopilot = is_parked ? nullptr : driver;
    const car_frame frame = car_step(*model_, world, car_, current.time_ms + settings.frame_ms, how);
    frame_passage = frame.passage;
    say_lap(frame_passage);
    driving = true;
    if (!frame.commands_finite)
    {
        // Not driven by them: the car stands where the frame found it, and
        // its driver's run ends with this frame (record() fails).
        refused_commands = true;
        failure = commands_fault(frame.given);
    }
    if (is_parked || refused_commands)
        hold();
    return true;
}

std::string Csession::commands_fault(const f32* given) const
{
    const auto text = [](f32 v)
    {
        char number[32];
        std::snprintf(number, sizeof number, "%g", static_cast<double>(v));
        return std::string(number);
    };
    const u32 now = current.time_ms + settings.frame_ms;
    const std::string who = settings.driver == session_driver::plugin
                                ? "autopilot '" + settings.plugin + "' gave"
                                : "the commands given were";
    return who + " steering " + text(given[0]) + " and throttle " + text(given[1]) + " at frame " +
           std::to_string(current.frames + 1) + " (" + text(static_cast<f32>(now / 1000.0)) +
           " s): commands must be finite numbers; the car stands where it stood";
}

void Csession::park()
{
    if (!track_)
        return;
    is_parked = true;
    refused_commands = false;
    stopped = false;
    ::stop_autopilot(car_);
}

void Csession::say_lap(const lap_event& lap)
{
    if (lap.what != lap_event::kind::lap_completed)
        return;
    // The windowed program's line for each completed lap.
    *console << "#" << car_.laps.lap_count << " " << static_cast<double>(lap.lap_s) << " ("
             << static_cast<double>(car_.laps.best_lap_seconds) << ")" << std::endl;
}

void Csession::hold()
{
    if (!driving)
        return;
    car_.position = held_position;
    car_.rotation = held_rotation;
    // The lidars cast the next frame from the held pose.
    place_sensors(car_);
    // Stopped within the frame from the speed it had.
    car_.acceleration = -held_speed / (static_cast<f32>(settings.frame_ms) / 1000.f);
    car_.speed = 0.f;
    car_.yaw_rate = 0.f;
}

core::matrix4 Csession::placed_body() const
{
    return car_.placed ? car_.placed_body : created_body_transformation();
}

Cwall_contact::footprint Csession::footprint() const
{
    return car_footprint(placed_body());
}

lidar_obstacle Csession::body() const
{
    return body_obstacle(placed_body());
}

void Csession::see_obstacles(const std::vector<lidar_obstacle>* boxes)
{
    world.obstacles = boxes;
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
    if (telemetry.is_open())
    {
        telemetry_values values;
        values.laps = static_cast<u32>(car_.laps.lap_times.size());
        values.time_ms = now;
        values.speed = car_.speed;
        values.acceleration = car_.acceleration;
        values.yaw_rate = car_.yaw_rate;
        values.throttle_command = car_.throttle_command;
        values.steering_command = car_.steering_command;
        const std::vector<rangefinder_state>& r = car_.rangefinders;
        values.left = r.size() > 0 ? r[0].distance : 0.f;
        values.right = r.size() > 1 ? r[1].distance : 0.f;
        values.front = r.size() > 2 ? r[2].distance : 0.f;
        values.top = r.size() > 3 ? r[3].distance : 0.f;
        char line[max_telemetry_line_chars];
        if (!telemetry.write(line, write_telemetry_line(line, values)) && !telemetry_said)
        {
            // Said once, as the windowed program says it; the frame fails.
            *console << "telemetry: " << telemetry.error() << std::endl;
            telemetry_said = true;
        }
    }
    current.frames += 1;
    current.time_ms = now;
    judge_frame(frame_passage);
    read_state();
    if (app_)
        show_judgement();

    if (!telemetry.error().empty())
    {
        failure = telemetry.error();
        return false;
    }
    // The frame is in every file, the one its driver failed in too, so
    // that each file holds every frame made.
    if (!write_sinks())
        return false;
    if (plugin_autopilot && !plugin_autopilot->failure.empty())
    {
        failure = plugin_autopilot->failure;
        return false;
    }
    return !refused_commands;
}

bool Csession::finish()
{
    bool written = true;
    for (Cline_file* file : {&trace, &replay, &telemetry})
        if (!file->close())
        {
            written = false;
            if (file == &telemetry && !telemetry_said)
            {
                *console << "telemetry: " << file->error() << std::endl;
                telemetry_said = true;
            }
            if (failure.empty())
                failure = file->error();
        }
    return written;
}

void Csession::console_to(std::ostream& out)
{
    console = &out;
    if (app_)
        app_->options.console = &out;
}

bool Csession::snapshot(session_snapshot& out)
{
    if (!track_)
    {
        failure = "the session is not started";
        return false;
    }
    session_snapshot s;
    s.track = fingerprint;
    s.frame_ms = settings.frame_ms;
    s.record = current;
    s.car = car_;
    s.has_variation = drawn.has_value();
    if (drawn)
        s.variation = *drawn;
    s.judge = judge.save();
    s.has_tracker = tracker != nullptr;
    if (tracker)
        s.tracker = tracker->save();
    s.last_footprint = last_footprint;

    if (plugin_autopilot && !plugin_autopilot->save(s.autopilot, failure))
        return false;
    // Refused when taken, not only when read back: a snapshot that no
    // restore would take is no snapshot.
    if (s.autopilot.size() > session_snapshot::max_autopilot_bytes)
    {
        failure = "autopilot '" + settings.plugin + "' saved a state of " +
                  std::to_string(s.autopilot.size()) + " bytes; a snapshot holds at most " +
                  std::to_string(session_snapshot::max_autopilot_bytes);
        return false;
    }
    out = std::move(s);
    return true;
}

bool Csession::restore(const session_snapshot& s)
{
    if (!track_)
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
    // The snapshot's car, and whether its state is one a run of it reaches
    // here: a crafted or damaged one (its checksum made to fit) must not
    // make a car that drives on NaN, off the floor, or into a generator
    // that never returns.
    std::optional<car_variation> variation;
    if (s.has_variation)
        variation = s.variation;
    const std::shared_ptr<const car_model> car_of_snapshot =
        variation && !is_model_car(*variation) ? make_car_model(described_car(*variation)) : built_in_car();
    const car_state own = starting_car(car_of_snapshot->description, settings.start, settings.seed);
    snapshot_reach here = reach;
    here.body_y = own.position.Y;
    here.pitch = own.rotation.X;
    here.roll = own.rotation.Z;
    std::string refusal;
    if (!check_snapshot(s, car_of_snapshot->description, car_of_snapshot->limits, here, refusal))
    {
        failure = refusal;
        return false;
    }
    // The plug-in's own state next: it is the one part that may refuse.
    if (plugin_autopilot && !s.autopilot.empty() && !plugin_autopilot->restore(s.autopilot, refusal))
    {
        failure = refusal;
        return false;
    }
    // An isolated plug-in whose process ended gets a new one.
    if (!revive_driver())
        return false;
    failure.clear();
    if (plugin_autopilot)
        plugin_autopilot->failure.clear();
    is_parked = false;
    refused_commands = false;
    stopped = false;
    driving = false;
    frame_passage = lap_event();

    // The car of the snapshot: its variation, then its state whole.
    drawn = variation;
    model_ = car_of_snapshot;
    if (app_)
    {
        app_->vary_car(drawn ? &*drawn : nullptr);
        app_->options.variation = drawn;
    }
    car_ = s.car;
    // The model car keeps its own delay line (none) and its dropouts
    // (none drawn).
    if (model_->description.motion != car_motion::varied)
    {
        car_.delay = own.delay;
        for (std::size_t i = 0; i < car_.rangefinders.size() && i < own.rangefinders.size(); ++i)
            car_.rangefinders[i].dropout_generator = own.rangefinders[i].dropout_generator;
    }
    // The lidars cast from the pose the latest frame left; before the
    // first frame that is the nodes as created.
    car_.placed = false;
    if (s.record.frames != 0)
        place_sensors(car_);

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
    ::start_autopilot(car_, 0, driver);
    if (plugin_autopilot && !plugin_autopilot->failure.empty())
        failure = plugin_autopilot->failure;
}

void Csession::start_judging()
{
    // The car's outline before the first frame: its start pose.
    last_footprint = car_footprint(relative_transformation(car_.position, car_.rotation));
    // No frame moves the car further than its top speed (about 12.6 m/s)
    // allows, with room to spare.
    const double max_step_mm = std::max(2000.0, 20.0 * settings.frame_ms);
    tracker.reset(line ? new Cprogress_tracker(*line, car_.position.X, car_.position.Z, max_step_mm)
                       : nullptr);
    judge = Clap_judge(centre_line_length());
}

void Csession::judge_frame(const lap_event& lap)
{
    // The lap timing looked at the previous frame's pose, at the start of
    // this frame: its passage comes before this frame's motion.
    if (lap.what == lap_event::kind::lap_completed)
        judge.passage(true, lap.lap_s);
    else if (lap.what == lap_event::kind::timing_started)
        judge.passage(false, 0.f);

    const core::matrix4 body = placed_body();
    const Cwall_contact::footprint now = car_footprint(body);
    const bool contact = walls->touches_between(last_footprint, now);
    last_footprint = now;
    const core::vector3df position = body.getTranslation();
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

void Csession::draw_frame()
{
    if (!app_)
        return;
    show_car(*app_, car_);
    app_->draw_frame();
}

void Csession::read_state()
{
    current.x = car_.position.X;
    current.z = car_.position.Z;
    current.heading_degrees = car_.rotation.Y;
    current.speed = car_.speed;
    current.acceleration = car_.acceleration;
    current.yaw_rate = car_.yaw_rate;
    const std::vector<rangefinder_state>& r = car_.rangefinders;
    current.left = r.size() > 0 ? r[0].distance : 0.f;
    current.right = r.size() > 1 ? r[1].distance : 0.f;
    current.front = r.size() > 2 ? r[2].distance : 0.f;
    current.top = r.size() > 3 ? r[3].distance : 0.f;
    current.steering_command = car_.steering_command;
    current.throttle_command = car_.throttle_command;
    const lap_timing& laps = car_.laps;
    current.laps = static_cast<u32>(laps.lap_times.size());
    current.last_lap_s = laps.lap_times.empty() ? 0.f : laps.lap_times.back();
    current.best_lap_s = laps.best_lap_seconds;
    current.timing = !laps.first_crossing;
    current.in_gate = laps.in_gate;
    current.lap_elapsed_ms = current.time_ms - laps.last_crossing_ms;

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
    if (!settings.trace.empty() && !trace.open(settings.trace, track_ ? trace_first_lines() : std::string()))
    {
        failure = trace.error();
        return false;
    }
    return true;
}

bool Csession::open_telemetry()
{
    // Created anew, empty, as the windowed program creates its file.
    if (settings.telemetry.empty())
        return true;
    if (!telemetry.open(settings.telemetry, std::string()))
    {
        failure = telemetry.error();
        *console << "telemetry: " << failure << std::endl;
        telemetry_said = true;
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
