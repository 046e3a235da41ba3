#ifndef REDEZE_ENV_CENV_CAR_H
#define REDEZE_ENV_CENV_CAR_H

#include <optional>
#include <string>

#include <irrTypes.h>

#include <memory>

#include "env/Cepisode_tracks.h"
#include "env/env_options.h"
#include "session/Csession.h"

// One car of the learning environment (redeze.Env, one car of
// redeze.VectorEnv): a session driven by its caller (session_driver::caller),
// with the episode's reward, termination and truncation after each step, as
// the environment's options (env/env_options.h) say.
// Observation: the four lidar readings and the speed, exactly what an
// autopilot's next call receives.
class Cenv_car
{
public:
    // The car's session: its options, frames, laps and pictures. Stepped,
    // reset and restored through this class, which judges the episode.
    Csession session;

    // Seeded seed, writing telemetry and trace ("" for none).
    Cenv_car(const env_options& options, irr::u32 seed, const std::string& telemetry,
             const std::string& trace);

    // Loads the track; false with error() on failure.
    bool start();
    // A new episode: time 0, the car at its start, the lidars' noise from
    // seed; on the episode's generated track when the car has them (the
    // session moved to it first, Csession::change_track). False with error()
    // when the session cannot reset (its sinks) or move.
    bool reset(irr::u32 seed);
    // From the next reset on, a generated track for each episode
    // (env/Cepisode_tracks.h); the session moves to the first at once.
    // False with error() when it cannot.
    bool use_tracks(std::unique_ptr<Cepisode_tracks> episode_tracks);
    // The car's generated tracks, or null.
    Cepisode_tracks* episode_tracks() const { return tracks.get(); }
    // One frame with these commands, each already finite and in [-1, 1],
    // given to the car as an autopilot's output. False with error(), and
    // nothing done, after the episode ended; false with error() when the
    // session failed (a sink).
    bool step(irr::f32 steering, irr::f32 throttle);
    // Writes out and closes the sinks; false with error() when that failed.
    bool finish();
    // The car's variation from the next reset on (Csession::set_variation).
    void set_variation(const std::optional<vary_request>& vary) { session.set_variation(vary); }
    // The session's snapshot (Csession::snapshot), and a restore that also
    // judges the episode anew from the restored frame (the reward of the
    // latest step is 0 until the next step). False with error().
    bool snapshot(session_snapshot& out);
    bool restore(const session_snapshot& snapshot);

    // An action's value as a command: clipped to [-1, 1]; not for NaN.
    static irr::f32 command(double value)
    {
        return static_cast<irr::f32>(value < -1 ? -1 : value > 1 ? 1 : value);
    }

    // Of the latest step: progress along the centre line in metres, less the
    // contact penalty when the car touched a wall.
    double reward() const { return last_reward; }
    bool terminated() const { return has_terminated; }
    bool truncated() const { return has_truncated; }
    bool ended() const { return has_terminated || has_truncated; }
    // left, right, front, top (mm, 0 = no echo) and speed (mm/s).
    void observation(float* out) const;

    const std::string& error() const { return failure; }

private:
    void judge_episode();

    env_options options;
    std::unique_ptr<Cepisode_tracks> tracks;
    double last_reward = 0;
    bool has_terminated = false;
    bool has_truncated = false;
    // Truncated by the episode's length (options.max_episode_steps), or at
    // the longest a run lasts (judge/run_rule.h: max_run_ms).
    bool cut_short = false;
    bool at_cap = false;
    std::string failure;
};

#endif
