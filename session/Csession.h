#ifndef REDEZE_SESSION_CSESSION_H
#define REDEZE_SESSION_CSESSION_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <irrlicht.h>

#include "session/Clap_judge.h"
#include "session/session_options.h"
#include "world/Ccentre_line.h"
#include "world/Cprogress_tracker.h"
#include "world/Cwall_contact.h"

class Capp;
class Cautopilot;
class Cbasic_autopilot;
class Ccaller_autopilot;
class Cguarded_autopilot;

// What a caller sees after each step. World frame: the engine's, left-handed,
// Y up, floor at Y = 0, millimetres.
struct session_state
{
    irr::u32 frames = 0;   // frames since start() or reset()
    irr::u32 time_ms = 0;  // simulated time of the latest frame, ms
    irr::f32 x = 0.f;      // body origin, world X, mm
    irr::f32 z = 0.f;      // body origin, world Z, mm
    // Body rotation about Y, degrees, as the motion model keeps it: 0 at the
    // start (heading -X); it decreases as the car turns right. Not wrapped.
    irr::f32 heading_degrees = 0.f;
    irr::f32 speed = 0.f;         // forward, mm/s, never negative
    irr::f32 acceleration = 0.f;  // longitudinal, mm/s^2
    irr::f32 yaw_rate = 0.f;      // rad/s, > 0 turning right
    // Lidar readings of the latest frame, mm, with noise; 0 = no echo. The
    // autopilot's next call receives exactly these.
    irr::f32 left = 0.f, right = 0.f, front = 0.f, top = 0.f;
    // The mixed commands the car received in the latest frame, [-1, 1].
    irr::f32 steering_command = 0.f;
    irr::f32 throttle_command = 0.f;
    irr::u32 laps = 0;          // completed laps
    irr::f32 last_lap_s = 0.f;  // time of the latest completed lap, s; 0 before the first
    irr::f32 best_lap_s = 0.f;  // 0 before the first lap
    bool timing = false;        // the first passage through the arch has started the timing
    bool in_gate = false;       // the body origin is inside the arch's box
    // Simulated time since the latest passage through the arch (or since
    // the start, before the first), ms: how long the current lap has taken.
    irr::u32 lap_elapsed_ms = 0;

    // The judgement of the run (session/Clap_judge.h).
    bool contact = false;   // the car touched a wall during the latest frame (its way, not only its end pose)
    irr::u32 contacts = 0;  // contact episodes since start() or reset()
    bool last_lap_valid = false;  // the latest completed lap counts; false before the first
    // Where the car is along the track's centre line; all 0 when the archive
    // has none (Csession::has_centre_line).
    double progress_mm = 0;      // position along the line from the start, [0, length)
    double lateral_mm = 0;       // signed distance from the line, > 0 right of it in the driving direction
    double distance_mm = 0;      // progress since start() or reset(), signed, unwrapped
    double lap_progress_mm = 0;  // progress since the current lap began
};

// A completed lap: its time, whether it counts, its contacts and progress.
using session_lap = Clap_judge::lap;

// One simulated car on one track, advanced a frame at a time by its caller:
// the windowed program's application (Capp) on the engine's null driver, its
// timer stopped and set to k * frame_ms for frame k, joysticks ignored, the
// autopilot switched on at time 0 as F3 does. The headless runner, the
// benchmarks, the tests and the Python module all drive the simulation
// through this class.
//
// The engine's virtual timer is one per process: every session sets it
// before it acts, and sessions in one process take turns under one lock, so
// several sessions (also on several threads) each keep their own time.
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
    // truncated, the autopilot switched on again (its restart call). The same
    // steps after reset() give the same bytes as after start().
    bool reset();

    // One frame of frame_ms. With session_driver::caller the commands given
    // are this frame's autopilot output ([-1, 1], clamped by the mixing);
    // other drivers ignore them. False with error() when the frame could not
    // be made or recorded: a plug-in threw, a sink failed. A session that
    // failed stays failed until reset().
    bool step(irr::f32 steering = 0.f, irr::f32 throttle = 0.f);

    // Writes out and closes the sinks; false with error() when a final write
    // failed. The session can still be reset (which reopens them).
    bool finish();

    const session_state& state() const { return current; }
    // Completed laps since start() or reset(), oldest first, as judged.
    const std::vector<session_lap>& laps() const { return judge.laps(); }
    // Whether laps are judged on progress along a centre line (the archive
    // has a well-formed centre_line.txt) or on contacts alone.
    bool has_centre_line() const { return line != nullptr; }
    // The centre line's length, mm; 0 without one.
    double centre_line_length() const { return line ? line->length() : 0; }
    // Why there is no centre line ("" when there is one): the archive has no
    // such member, or the member's one-line fault.
    const std::string& centre_line_note() const { return line_note; }
    const session_options& options() const { return settings; }
    const std::string& error() const { return failure; }
    bool started() const { return app_ != nullptr; }

    // The application behind the session, for tests and tools that read
    // more than the state; null before start().
    Capp* app() { return app_.get(); }

private:
    void read_state();
    void start_judging();
    void judge_frame(irr::u32 laps_before, bool timing_before);
    // In a window: the contact and the laps' validity over the panel.
    void show_judgement();
    bool write_trace();
    bool open_trace();
    void switch_autopilot_on();

    session_options settings;
    std::unique_ptr<Capp> app_;
    std::unique_ptr<Cbasic_autopilot> basic_autopilot;
    std::unique_ptr<Ccaller_autopilot> caller_autopilot;
    std::unique_ptr<Cguarded_autopilot> plugin_autopilot;
    Cautopilot* driver = nullptr;
    std::FILE* trace = nullptr;
    session_state current;
    // The judgement: walls and centre line of the mounted track, the car's
    // outline at the end of the previous frame, progress and laps.
    Cwall_contact walls;
    std::unique_ptr<Ccentre_line> line;
    std::string line_note;
    std::unique_ptr<Cprogress_tracker> tracker;
    Cwall_contact::footprint last_footprint{};
    Clap_judge judge;
    std::string failure;
};

#endif
