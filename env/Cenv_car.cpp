#include "env/Cenv_car.h"

#include <optional>
#include <utility>

#include "judge/run_rule.h"

namespace
{
session_options driven_by_caller(session_options options)
{
    options.driver = session_driver::caller;
    return options;
}
}  // namespace

Cenv_car::Cenv_car(const env_options& options, irr::u32 seed, const std::string& telemetry,
                   const std::string& trace)
    : session(driven_by_caller(car_session_options(options, seed, telemetry, trace))), options(options)
{
}

bool Cenv_car::start()
{
    // Its files checked before any is opened (files/run_files.h).
    if (!check_run_files(env_files({session.options()}, [](std::size_t, const char* file) { return file; }),
                         failure))
        return false;
    if (!session.start())
    {
        failure = session.error();
        return false;
    }
    failure.clear();
    return true;
}

bool Cenv_car::use_tracks(std::unique_ptr<Cepisode_tracks> episode_tracks)
{
    tracks = std::move(episode_tracks);
    if (tracks->archive().name != session.options().archive && !session.change_track(tracks->archive().name))
    {
        failure = session.error();
        return false;
    }
    return true;
}

bool Cenv_car::reset(irr::u32 seed)
{
    last_reward = 0;
    has_terminated = false;
    has_truncated = false;
    cut_short = false;
    at_cap = false;
    if (tracks)
    {
        std::string archive;
        if (!tracks->next(archive, failure))
            return false;
        if (archive != session.options().archive && !session.change_track(archive))
        {
            failure = session.error();
            return false;
        }
    }
    if (!session.reset(seed))
    {
        failure = session.error();
        return false;
    }
    failure.clear();
    return true;
}

bool Cenv_car::step(irr::f32 steering, irr::f32 throttle)
{
    if (ended())
    {
        failure =
            has_terminated ? "the episode has ended (terminated: the car touched a wall); call reset() first"
            : cut_short    ? "the episode has ended (truncated: it has made its max_episode_steps steps); "
                             "call reset() first"
            : at_cap ? "the episode has ended (truncated: it reached " + std::to_string(max_run_ms / 1000) +
                           " s, the longest a run lasts); call reset() first"
                     : "the episode has ended (truncated: the lap took longer than the lap timeout); "
                       "call reset() first";
        return false;
    }
    const double before_mm = session.state().distance_mm;
    if (!session.step(steering, throttle))
    {
        failure = session.error();
        return false;
    }
    const frame_record& s = session.state();
    last_reward = (s.distance_mm - before_mm) / 1000.0 - (s.contact ? options.contact_penalty : 0.0);
    judge_episode();
    return true;
}

void Cenv_car::judge_episode()
{
    // The run rule every program shares: a contact ends the episode (when
    // asked) before a lap timeout does, and that before the episode's
    // length, so one frame is never both terminated and truncated.
    run_limits limits;
    limits.lap_timeout_s = options.lap_timeout_s;
    limits.stop_on_contact = options.end_on_contact;
    limits.episode_frames = options.max_episode_steps;
    const std::optional<run_end> end = run_rule(session.state(), limits, session.options().frame_ms);
    has_terminated = end == run_end::contact;
    // The run rule's time is the episode's length, or the longest a run
    // lasts (judge/run_rule.h) for an episode without one.
    cut_short =
        end == run_end::time && limits.episode_frames > 0 && session.state().frames >= limits.episode_frames;
    at_cap = end == run_end::time && !cut_short;
    has_truncated = end == run_end::lap_timeout || end == run_end::time;
}

bool Cenv_car::snapshot(session_snapshot& out)
{
    if (!session.snapshot(out))
    {
        failure = session.error();
        return false;
    }
    return true;
}

bool Cenv_car::restore(const session_snapshot& snapshot)
{
    if (!session.restore(snapshot))
    {
        failure = session.error();
        return false;
    }
    failure.clear();
    last_reward = 0;
    judge_episode();
    return true;
}

bool Cenv_car::finish()
{
    if (!session.finish())
    {
        failure = session.error();
        return false;
    }
    return true;
}

void Cenv_car::observation(float* out) const
{
    const frame_record& s = session.state();
    out[0] = s.left;
    out[1] = s.right;
    out[2] = s.front;
    out[3] = s.top;
    out[4] = s.speed;
}
