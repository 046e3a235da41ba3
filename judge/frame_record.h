#ifndef REDEZE_JUDGE_FRAME_RECORD_H
#define REDEZE_JUDGE_FRAME_RECORD_H

#include <irrTypes.h>

// One frame of a session, as the session filled it after its step: every
// reader (the trace, the results, the Python observation and info, the
// window's judgement marks) takes its values from here. World frame: the
// engine's, left-handed, Y up, floor at Y = 0, millimetres.
struct frame_record
{
    irr::u32 frames = 0;   // frames since start() or reset()
    irr::u32 time_ms = 0;  // simulated time of the latest frame, ms
    irr::f32 x = 0.f;      // body origin, world X, mm
    irr::f32 z = 0.f;      // body origin, world Z, mm
    // Body rotation about Y, degrees, as the motion model keeps it: 0 at the
    // start (heading -X); it decreases as the car turns right. Not wrapped
    // (sim/heading.h states the conventions and gives the wrapped direction).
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
    irr::f32 best_lap_s = 0.f;  // s; 0 before the first lap
    bool timing = false;        // the first passage through the arch has started the timing
    bool in_gate = false;       // the body origin is inside the arch's box
    // Simulated time since the latest passage through the arch (or since
    // the start, before the first), ms: how long the current lap has taken.
    irr::u32 lap_elapsed_ms = 0;

    // The judgement of the run (judge/Clap_judge.h).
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

#endif
