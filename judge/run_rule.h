#ifndef REDEZE_JUDGE_RUN_RULE_H
#define REDEZE_JUDGE_RUN_RULE_H

#include <optional>

#include <irrTypes.h>

#include "judge/frame_record.h"

// How a run ended.
enum class run_end
{
    completed,    // the laps were done, or (without a lap target) the simulated time was run
    time,         // the laps were not done in the simulated time allowed
    contact,      // the car touched a wall, and contact stops the run
    car_contact,  // two cars of a race touched, and car contact stops the race (judge/race_rule.h)
    lap_timeout,  // a lap (or the wait for the first passage) took longer than allowed
    signal,       // SIGINT or SIGTERM
    error,        // the step failed: the autopilot threw, or an output could not be written
    client,       // a remote car's client broke the protocol or went silent (server/Cremote_server.h)
};
// "completed", "time", "contact", "car_contact", "lap_timeout", "signal",
// "error", "client".
const char* run_end_name(run_end end);

// The longest a run may last, simulated s: every time limit of every
// program (--seconds, --lap-timeout, lap_timeout_s, Session.run's) stops
// here, every run ends here (rule 5 below) and no session makes a frame past
// it (Csession::drive), well clear of the wrap of the 32-bit milliseconds
// at 4294967.296 s.
constexpr double max_run_seconds = 4000000;
constexpr irr::u32 max_run_ms = 4000000000u;

// What ends a run; a zero turns a limit off.
struct run_limits
{
    irr::u32 laps = 0;         // completed laps that end the run
    double time_limit_ms = 0;  // simulated ms: the run makes no frame that ends past this
    double lap_timeout_s = 0;  // s: a lap that has taken longer ends the run
    bool stop_on_contact = false;
    // Frames since the start (or reset) after which the run ends: an
    // episode's length (the learning environments' max_episode_steps).
    irr::u32 episode_frames = 0;
};

// Whether a run ends after its latest frame (or before its first, with the
// record start() left), and why; nullopt while it goes on. Every program
// that runs a session to an end (the runner, Session.run, Env, VectorEnv)
// asks this one rule, so a run ends alike wherever it runs.
//
// step_failed: the latest step returned false. signal: a stop request's
// signal number, 0 for none. frame_ms: the session's frame period.
//
// The order, first that holds wins:
//   1. error        the step failed: nothing after it can be trusted;
//   2. contact      with stop_on_contact, the frame touched a wall: the run
//                   stops at the touch, even if the same frame completed the
//                   last lap (the lap was not driven cleanly to its end);
//   3. lap_timeout  the current lap has taken longer than lap_timeout_s;
//   4. completed    the laps asked for are done;
//   5. time         the next frame would end past time_limit_ms
//                   (completed when no laps were asked for: the time was the
//                   run's length), or past max_run_ms whatever the limits
//                   (time: a run without a time limit is cut short there);
//   6. time         the run has made its episode_frames frames (never
//                   completed: the episode was cut short, whatever it asked
//                   for);
//   7. signal       a stop was requested: only between frames that ended
//                   for no other reason, so a run that ended anyway says why.
std::optional<run_end> run_rule(const frame_record& frame, const run_limits& limits, irr::u32 frame_ms,
                                bool step_failed = false, int signal = 0);

#endif
