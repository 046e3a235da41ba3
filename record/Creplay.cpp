#include "record/Creplay.h"

#include <cmath>
#include <memory>

#include "app/command_mixing.h"
#include "app/lap_gate.h"
#include "judge/Clap_judge.h"
#include "text/decimal_text.h"
#include "world/Ccentre_line.h"
#include "world/Cprogress_tracker.h"

using irr::f32;
using irr::u32;

namespace
{
// The frame step's smoothing of the front wheels' angle (app/Capp_step.cpp).
const f32 wheel_smoothing = 0.4f;
// How far the recorded position along the centre line may be from this
// track's, mm: the file rounds it to 0.1 mm and the pose to 0.001 mm, so a
// run on the same track stays far closer; another track soon departs by
// metres.
const double fit_tolerance_mm = 10;
const double pi = 3.14159265358979323846;
// Further than this from the start pose in its first frame, a car started
// elsewhere, mm: from rest, the first frame's throttle (a third of full,
// 2.7 m/s^2) takes the car at most 1.4 m/s^2 times the period squared.
double grid_start_mm(irr::u32 frame_ms)
{
    const double dt = frame_ms / 1000.0;
    return 100 + 1400 * dt * dt;
}

bool at_start(const frame_record& f, const replay_track& track)
{
    return f.x == track.start_x && f.z == track.start_z && f.heading_degrees == track.start_heading &&
           f.speed == 0.f;
}

std::string seconds_text(u32 ms)
{
    std::string text;
    append_fixed(text, ms / 1000.0, 3);
    return text + " s";
}
}  // namespace

bool Creplay::build(recorded_run run, const replay_track& track, std::string& error)
{
    if (run.knows_track && run.track != track.fingerprint)
    {
        error = "it was recorded on another track ('" + run.label + "'): its walls are not this track's";
        return false;
    }
    if (run.has_centre_line && !track.line)
    {
        error = "it was recorded on a track with a centre line, and this track has none (another track?)";
        return false;
    }
    if (!run.has_centre_line && track.line)
    {
        error = "it was recorded on a track without a centre line, and this track has one (another track?)";
        return false;
    }
    period = run.frame_ms;
    commands = run.has_commands;
    centre_line = run.has_centre_line;

    // Frame 0: the car at rest at the track's start pose; a car that
    // started elsewhere (on a race's grid: its first frame is further from
    // that pose than any first frame moves) at its first frame's pose.
    frame_record start;
    start.x = track.start_x;
    start.z = track.start_z;
    start.heading_degrees = track.start_heading;
    const frame_record& first = run.frames.front();
    if (std::hypot(first.x - track.start_x, first.z - track.start_z) > grid_start_mm(run.frame_ms))
    {
        start.x = first.x;
        start.z = first.z;
        start.heading_degrees = first.heading_degrees;
    }
    records.clear();
    records.reserve(run.frames.size() + 1);
    records.push_back(start);
    records.insert(records.end(), run.frames.begin(), run.frames.end());

    // A trace has no commands: its motion shows what they did.
    const double dt = period / 1000.0;
    if (!commands)
        for (std::size_t k = 1; k < records.size(); ++k)
        {
            frame_record& f = records[k];
            const frame_record& before = records[k - 1];
            f.acceleration = static_cast<f32>((f.speed - before.speed) / dt);
            f.yaw_rate = static_cast<f32>(-(f.heading_degrees - before.heading_degrees) * pi / 180.0 / dt);
        }
    wheels.assign(records.size(), 0.f);
    for (std::size_t k = 1; k < records.size(); ++k)
        wheels[k] = smooth_command(wheels[k - 1], records[k].steering_command, wheel_smoothing);
    return judge(track, error);
}

bool Creplay::judge(const replay_track& track, std::string& error)
{
    all_laps.clear();
    races.assign(1, race());
    race_of.assign(records.size(), 0);

    // The lap timing's state (app/Capp_lap.cpp) and the session's judgement.
    bool first_crossing = true;
    u32 last_crossing_ms = 0;
    bool in_gate = false;
    f32 best = 0.f;
    f32 last_lap = 0.f;
    const double length = track.line ? track.line->length() : 0;
    const double max_step_mm = std::max(2000.0, 20.0 * period);
    Clap_judge judgement(length);
    std::unique_ptr<Cprogress_tracker> tracker;
    const auto start_judging = [&]
    {
        judgement = Clap_judge(length);
        tracker.reset(track.line
                          ? new Cprogress_tracker(*track.line, track.start_x, track.start_z, max_step_mm)
                          : nullptr);
    };
    start_judging();
    if (tracker)
    {
        records[0].progress_mm = tracker->where().progress;
        records[0].lateral_mm = tracker->where().offset;
    }

    for (std::size_t k = 1; k < records.size(); ++k)
    {
        frame_record& f = records[k];
        const frame_record& before = records[k - 1];

        // A race reset between the two frames: the lap count back to 0, or
        // the car put back at its start pose.
        if (f.laps == 0 && (before.laps > 0 || (at_start(f, track) && !at_start(before, track))))
        {
            first_crossing = true;
            last_crossing_ms = before.time_ms;
            best = 0.f;
            last_lap = 0.f;
            race fresh;
            fresh.first_lap = all_laps.size();
            races.push_back(fresh);
            start_judging();
        }
        race_of[k] = races.size() - 1;

        // The gate at the start of the frame, from the previous frame's pose.
        bool passage = false;
        if (track.has_gate)
        {
            const irr::core::vector3df position(before.x, track.start_y, before.z);
            if (!inside_gate_box(track.gate, position))
                in_gate = false;
            else if (!in_gate && gate_entry_accepted(last_crossing_ms, f.time_ms))
                passage = true;
        }
        const bool completes = f.laps == before.laps + 1;
        if (passage || completes)
        {
            in_gate = true;
            const f32 lap_seconds = static_cast<f32>(f.time_ms - last_crossing_ms) * 0.001f;
            last_crossing_ms = f.time_ms;
            first_crossing = false;
            if (completes)
            {
                if (best == 0.f || lap_seconds < best)
                    best = lap_seconds;
                last_lap = lap_seconds;
                judgement.passage(true, lap_seconds);
                lap done;
                done.frame = k;
                done.time_s = lap_seconds;
                done.valid = judgement.laps().back().valid;
                all_laps.push_back(done);
                races.back().lap_count += 1;
            }
            else
                judgement.passage(false, 0.f);
        }

        const double progress = tracker ? tracker->update(f.x, f.z) : 0;
        judgement.motion(f.contact, progress);
        if (tracker)
        {
            const Ccentre_line::projection& here = tracker->where();
            double along = std::fabs(here.progress - f.progress_mm);
            along = std::min(along, length - along);
            const double across = std::fabs(here.offset - f.lateral_mm);
            if (!(along <= fit_tolerance_mm && across <= fit_tolerance_mm))
            {
                std::string where;
                append_fixed(where, std::max(along, across), 1);
                error = "it does not fit this track: at frame " + std::to_string(k) + " (" +
                        seconds_text(f.time_ms) + ") the car's place along this track's centre line is " +
                        where + " mm from the one recorded (another track?)";
                return false;
            }
            f.distance_mm = tracker->progress();
        }
        f.last_lap_s = last_lap;
        f.best_lap_s = best;
        f.timing = !first_crossing;
        f.in_gate = in_gate;
        f.lap_elapsed_ms = f.time_ms - last_crossing_ms;
        f.contacts = judgement.contact_episodes();
        f.last_lap_valid = !judgement.laps().empty() && judgement.laps().back().valid;
        f.lap_progress_mm = judgement.lap_progress_mm();
    }
    return true;
}

Creplay::panel Creplay::panel_at(std::size_t k) const
{
    panel shown;
    const std::size_t now = race_of[k];
    // A race's laps completed by frame k: all of an earlier race's.
    const auto done_in = [&](std::size_t q)
    {
        return q == now ? records[k].laps : races[q].lap_count;
    };
    for (u32 row = 0; row < 3; ++row)
        for (std::size_t q = now + 1; q-- > 0;)
        {
            const std::size_t done = done_in(q);
            if (row < done)
            {
                const lap& l = all_laps[races[q].first_lap + done - 1 - row];
                shown.rows[row] = panel_row{true, static_cast<u32>(done - row), l.time_s, l.valid};
                break;
            }
        }
    for (std::size_t q = now + 1; q-- > 0;)
    {
        const std::size_t done = done_in(q);
        if (done == 0)
            continue;
        shown.has_best = true;
        shown.best_s = 0.f;
        for (std::size_t i = 0; i < done; ++i)
        {
            const f32 t = all_laps[races[q].first_lap + i].time_s;
            if (shown.best_s == 0.f || t < shown.best_s)
                shown.best_s = t;
        }
        break;
    }
    return shown;
}

std::size_t Creplay::next_contact(std::size_t k) const
{
    for (std::size_t i = k + 1; i < records.size(); ++i)
        if (records[i].contact && !records[i - 1].contact)
            return i;
    return records.size();
}
