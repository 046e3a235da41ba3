#ifndef REDEZE_SESSION_CSESSION_H
#define REDEZE_SESSION_CSESSION_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <irrlicht.h>

#include "app/lap_event.h"
#include "car/car_step.h"
#include "judge/Clap_judge.h"
#include "judge/frame_record.h"
#include "record/Cline_file.h"
#include "record/trace_line.h"
#include "session/session_options.h"
#include "session/session_snapshot.h"
#include "session/snapshot_check.h"
#include "sim/lidar_obstacle.h"
#include "world/Ccentre_line.h"
#include "world/Cprogress_tracker.h"
#include "world/Cwall_contact.h"

class Capp;
class Cautopilot;
class Cbasic_autopilot;
class Cguarded_autopilot;
class Ctrack;
class Cwindow_keys;

// A completed lap: its time, whether it counts, its contacts and progress.
using session_lap = Clap_judge::lap;

// One simulated car on one track, advanced a frame at a time by its caller:
// the car as plain values (car/car_state.h) stepped by its frame step
// (car/car_step.h) on the process's shared track (session/Ctrack_cache.h),
// joysticks ignored, the autopilot switched on at time 0 as F3 does, its
// frames written as the windowed program writes them (telemetry) and judged
// (trace, replay). The headless runner, the benchmarks, the tests and the
// Python module all drive the simulation through this class.
//
// Start-up is the windowed program's: its application (Capp) starts on the
// engine's null driver with its console lines and its checks of the
// archive, then goes; a session without a window holds no engine device or
// scene node, only its car, its judgement and pointers to the shared,
// read-only track. With a window (session_options::window) the application
// stays: it draws the car's state (draw_frame) and hands the window's keys
// to the car.
//
// Time is the session's own: frame k happens at k * frame_ms, handed to the
// step as an argument. A session never reads nor sets the engine's timer, so
// sessions in one process are independent and may be stepped at once, each
// on its own thread; a session itself is not for concurrent use. Start-up
// and destruction create and destroy engine devices, whose set-up touches
// the engine's process-wide state: those take turns under one lock, which no
// step takes.
class Csession
{
public:
    explicit Csession(const session_options& options);
    ~Csession();
    Csession(const Csession&) = delete;
    Csession& operator=(const Csession&) = delete;

    // Loads the plug-in, mounts the archive, builds the track and the car,
    // opens the sinks and switches the autopilot on at time 0. False with
    // error() on any failure, before any frame; when the application's own
    // start-up fails, "Init failed!" follows its console lines, as in the
    // windowed program.
    bool start();

    // Back to the state start() left: time 0, car at its start pose and at
    // rest, laps cleared, lidar noise restarted from the seed, the sinks
    // truncated, the autopilot switched on again (its restart call; a
    // plug-in in a process of its own whose process ended gets a new one).
    // The same steps after reset() give the same bytes as after start().
    bool reset();
    // As reset(), with the lidars' noise seeded anew from seed (sim/lidar_seed.h),
    // and the car's variation drawn anew from it: the steps that follow
    // write what a session started with that seed writes, without loading
    // the track again. Later resets keep the seed.
    bool reset(irr::u32 seed);

    // The car's variation from the next reset() (or start()) on, in place of
    // options().vary; none for the model car.
    void set_variation(const std::optional<vary_request>& vary);
    // The variation drawn for the current run; none without a request
    // (options().vary). A request whose draw is the model car (the preset
    // "none") gives the model's values here and drives the model car.
    const std::optional<car_variation>& variation() const { return drawn; }
    // F2 at the session's time, as the window's keys press it for a car of
    // a race: the car back at its start pose and stopped, the autopilot off,
    // its laps and judgement starting again; the time and the sinks go on.
    void reset_race();
    // Moves a started session to another track archive (a generated track's,
    // Ctrack_cache::add_members): the sinks written out, the session
    // started anew on that archive as start() starts it (the sinks then
    // start anew), at time 0 with the session's seed. For sessions driven by the
    // basic autopilot or their caller (a plug-in would be loaded again).
    // False with error() when the sinks could not be written out or the new
    // archive does not start; the session is then stopped.
    bool change_track(const std::string& archive);

    // One frame of frame_ms. With session_driver::caller the commands given
    // are this frame's autopilot output ([-1, 1], clamped by the mixing);
    // other drivers ignore them. False with error() when the frame could not
    // be made or recorded: a plug-in threw, a sink failed, or the frame
    // would end past the longest a run lasts (judge/run_rule.h: max_run_ms;
    // time never wraps). A session that failed stays failed until reset().
    bool step(irr::f32 steering = 0.f, irr::f32 throttle = 0.f);

    // step() in two parts, for a race (race/Crace.h), which settles where
    // its cars end up between them: drive() makes the frame's lap gate,
    // commands, motion and lidar readings; hold() may then put the car back
    // where the previous frame left it, stopped; record() writes the frame's
    // telemetry line, judges it and writes its trace line, and returns what
    // step() returns. drive() is false (and does nothing) before start(),
    // after a failed frame, or when the frame it made is not yet recorded.
    bool drive(irr::f32 steering = 0.f, irr::f32 throttle = 0.f);
    // The car back at its pose before drive(), its speed and yaw rate 0, its
    // acceleration the loss of its speed over the frame; nothing outside
    // drive() and record().
    void hold();
    // After a frame whose driver gave commands that are not finite numbers
    // (a NaN, an infinity): that frame was not driven by them, the car was
    // held where it stood, the frame recorded, record() false with error()
    // naming the driver, the commands and the frame. commands_refused()
    // says so until reset() or restore().
    bool commands_refused() const { return refused_commands; }
    // For a race that goes on without this car's driver (race/Crace.h):
    // from the next frame on the driver is asked nothing, every frame holds
    // the car where it stands, stopped (its body an obstacle of the others'
    // sight and contact, its pose finite), and is recorded as any; error()
    // keeps the line that ended its run. Until reset() or restore().
    void park();
    bool parked() const { return is_parked; }
    bool record();
    // The car's outline on the floor (world/wall_contact_from_engine.h) where
    // the latest frame left it (after drive(): where its motion took it),
    // and where the frame before left it (after drive(): its start).
    Cwall_contact::footprint footprint() const;
    const Cwall_contact::footprint& footprint_before() const { return last_footprint; }
    // The car's body box, as other cars' lidars see it, at its pose now.
    lidar_obstacle body() const;
    // The car as plain values after the latest frame, and what it is (its
    // description and what follows from it); null before start().
    const car_state& car() const { return car_; }
    const std::shared_ptr<const car_model>& model() const { return model_; }
    // From the next frame on the car is this one, its state going on (it
    // must have the rangefinders of the car it replaces); until the next
    // reset(), which draws the session's car again.
    void set_car(const car_description& car);
    // The track the car drives on (shared, read-only); null before start().
    const std::shared_ptr<const Ctrack>& track() const { return track_; }
    // F3 at the session's time: the car stops, the autopilot gets its
    // restart call and drives from the next frame.
    void start_autopilot();
    // F4: the car stops, the autopilot is switched off.
    void stop_autopilot();
    // The autopilot switched on or off without its restart call (a window
    // that waits for the user's F3).
    void set_autopilot_active(bool active);
    // Other cars' bodies, seen by the left, right and front lidars from the
    // next frame on (the top lidar sees only the arch); null for none. Not
    // owned: boxes must outlive the frames that use it.
    void see_obstacles(const std::vector<lidar_obstacle>* boxes);
    // What the lap timing saw at the start of the latest frame: a passage
    // through the arch that started the timing or completed a lap, or none.
    const lap_event& passage() const { return frame_passage; }

    // The age of the command the next step drives with, for the trace's
    // columns when options().trace_command_age: frames since the
    // observation it answered, and wall ms (a remote car's, server/).
    void set_command_age(irr::u32 frames, double ms)
    {
        age_frames = frames;
        age_ms = ms;
    }

    // Writes out and closes the sinks; false with error() when a final write
    // failed. The session can still be reset (which reopens them).
    bool finish();
    // finish() for every session of the process that exists: what a
    // program that is made to end at once (a plug-in's exit(), see
    // plugin/plugin_exit.h) does so that every file is whole. The sessions
    // are not for use afterwards.
    static void finish_every_session();

    // Everything the next step depends on (session/session_snapshot.h); with
    // a plug-in that offers state hooks, its state too. False with error()
    // when the plug-in's hook failed or its state is larger than a snapshot
    // holds (session_snapshot::max_autopilot_bytes).
    bool snapshot(session_snapshot& out);
    // Continues from a snapshot taken from this session or another on the
    // same track at the same frame period: the steps that follow write what
    // the steps after the snapshot wrote. The sinks go on where they are.
    // False with error(), and the session left exactly as it was, when the
    // snapshot does not fit (another track, another frame period), holds a
    // state no run on this track reaches (session/snapshot_check.h: a NaN,
    // a pose off the floor, a generator state its generator cannot hold), or
    // the plug-in refused its state. Clears a failed step, as reset() does.
    bool restore(const session_snapshot& snapshot);
    // Identifies the track for snapshots: a hash of the walls the session
    // loaded (their triangles' vertices); 0 before start().
    std::uint64_t track_fingerprint() const { return fingerprint; }

    // The latest frame's record.
    const frame_record& state() const { return current; }
    // With session_options::keep_frames, every frame since start() or
    // reset() as the replay file's records (record/replay_record.h), oldest
    // first; empty otherwise. The file's header for this session: the two
    // together are the replay file of the episode.
    const std::vector<unsigned char>& kept_records() const { return kept; }
    std::string replay_header_bytes() const;
    // What the trace records about the run on its first line
    // (record/trace_line.h): the track's name (its centre line's, else the
    // archive's file name), the walls' fingerprint and the vehicle.
    trace_facts trace_facts_of_run() const;
    // Starts or stops keeping the frames (session_options::keep_frames)
    // from the next frame on; stopping drops those kept.
    void keep_frames(bool keep);
    // Completed laps since start() or reset(), oldest first, as judged.
    const std::vector<session_lap>& laps() const { return judge.laps(); }
    // Whether laps are judged on progress along a centre line (the archive
    // has a well-formed centre_line.txt) or on contacts alone.
    bool has_centre_line() const { return line != nullptr; }
    // The centre line, null without one; the walls the judge tests the car
    // against (both the track's, shared with the other sessions on it).
    const std::shared_ptr<const Ccentre_line>& centre_line() const { return line; }
    const Cwall_contact& judged_walls() const { return *walls; }
    // The centre line's length, mm; 0 without one.
    double centre_line_length() const { return line ? line->length() : 0; }
    // Why there is no centre line ("" when there is one): the archive has no
    // such member, or the member's one-line fault.
    const std::string& centre_line_note() const { return line_note; }
    const session_options& options() const { return settings; }
    // Where the session's console lines (laps, a telemetry failure) go
    // from now on; out must outlive the session's frames. A race puts each
    // car's lines behind its name.
    void console_to(std::ostream& out);
    const std::string& error() const { return failure; }
    bool started() const { return track_ != nullptr; }
    // Whether start() got past loading its driver (a plug-in's library and
    // factory) and so began opening the run's files: a start that failed
    // before that has written nothing.
    bool files_opened() const { return opened_files; }

    // With a window: the application that draws the car (and owns the
    // window); null without a window and before start().
    Capp* app() { return app_.get(); }
    const Capp* app() const { return app_.get(); }
    // With a window: poses the application's car from the car's state and
    // draws the window's frame (Capp::draw_frame). Nothing without one.
    void draw_frame();

private:
    // record() itself; false with error() when the frame failed.
    bool record_frame();
    void read_state();
    void start_judging();
    void judge_frame(const lap_event& lap);
    // In a window: the contact and the laps' validity over the panel.
    void show_judgement();
    // The files written frame by frame, and the kept frames (session_options).
    bool open_sinks();
    bool open_telemetry();
    // The trace's facts line and header.
    std::string trace_first_lines() const;
    bool open_replay();
    bool write_sinks();
    void switch_autopilot_on();
    // drawn: the variation of the current seed, none without a request;
    // model_: its car.
    void draw_variation();
    // The car at its start, as start() and reset() leave it.
    void start_car();
    // reach from the track just loaded.
    void find_reach();
    // The plug-in in a process of its own (session_options::isolate), into
    // plugin_autopilot and driver; false with failure.
    bool start_isolated_driver();
    // An isolated plug-in whose process has ended started anew, for a reset
    // or a restore; true at once for any other driver.
    bool revive_driver();
    // Writes the console line of a lap the frame completed.
    void say_lap(const lap_event& lap);
    // The line for a frame whose driver gave these commands (not finite).
    std::string commands_fault(const irr::f32* given) const;
    // The body's absolute transformation where the latest frame left it.
    irr::core::matrix4 placed_body() const;

    session_options settings;
    // Where the console lines go: std::cout, or nowhere (silent), or the
    // caller's stream (console_to).
    std::unique_ptr<std::ostream> silent;
    std::ostream* console = nullptr;
    // With a window only.
    std::unique_ptr<Capp> app_;
    std::unique_ptr<Cbasic_autopilot> basic_autopilot;
    std::unique_ptr<Cguarded_autopilot> plugin_autopilot;
    Cautopilot* driver = nullptr;
    std::unique_ptr<Cwindow_keys> window_keys;
    // The car, the world it sees (pointers into the shared track) and what
    // it is.
    std::shared_ptr<const Ctrack> track_;
    std::shared_ptr<const car_model> model_;
    car_world world;
    car_state car_;
    Cline_file telemetry{"telemetry"};
    Cline_file trace{"trace"};
    Cline_file replay{"replay"};
    std::vector<unsigned char> kept;
    frame_record current;
    std::optional<car_variation> drawn;
    // The judgement: walls and centre line of the mounted track (shared,
    // read-only, with the other sessions on the same archive), the car's
    // outline at the end of the previous frame, progress and laps.
    std::shared_ptr<const Cwall_contact> walls;
    std::shared_ptr<const Ccentre_line> line;
    std::string line_note;
    std::unique_ptr<Cprogress_tracker> tracker;
    Cwall_contact::footprint last_footprint{};
    Clap_judge judge;
    std::uint64_t fingerprint = 0;
    // What a snapshot restored here may hold (its floor, its centre line).
    snapshot_reach reach;
    // The latest error's line; stopped: a step failed (or a reset did), and
    // no step is made until reset() or restore() succeeds.
    std::string failure;
    bool stopped = false;
    // The latest frame's driver gave commands that are not finite; the car
    // is parked (park()).
    bool refused_commands = false;
    bool is_parked = false;
    bool opened_files = false;
    // The telemetry's failure was said on the console (once).
    bool telemetry_said = false;
    // Between drive() and record(): the frame's passage, and the pose and
    // speed the car had before it (for hold()).
    bool driving = false;
    lap_event frame_passage;
    irr::core::vector3df held_position, held_rotation;
    irr::f32 held_speed = 0.f;
    irr::u32 age_frames = 0;
    double age_ms = 0;
};

#endif
