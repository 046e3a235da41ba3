#ifndef REDEZE_RECORD_CREPLAY_H
#define REDEZE_RECORD_CREPLAY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <irrlicht.h>

#include "judge/frame_record.h"
#include "record/replay_file.h"

class Ccentre_line;

// What a replay needs of the track it is played on, as the application
// built it: its walls' fingerprint (world/track_fingerprint.h), the
// arch's box (world frame, mm; the lap gate), the car's start pose, and the
// centre line when the track has one.
struct replay_track
{
    std::uint64_t fingerprint = 0;
    bool has_gate = false;
    irr::core::aabbox3df gate;
    // Body origin (mm) and heading (degrees) of the start pose.
    irr::f32 start_x = 0.f, start_y = 0.f, start_z = 0.f, start_heading = 0.f;
    // Null without a centre line; must outlive build().
    const Ccentre_line* line = nullptr;
};

// A recorded run made whole for playing back: frame 0 (the car at its start
// pose, at rest, time 0; a race's car at its place on the grid) then the
// file's frames, each a complete frame
// record, as the run's session had it. What the file does not hold is
// worked out from what it does, by the rules the run itself followed:
//
// - The lap timing: the gate (app/lap_gate.h) applied to the recorded poses
//   finds the passage that starts the timing; the recorded lap count says
//   which passages complete a lap (it wins where the two disagree), and the
//   lap's time is the time between passages as Capp::check_lap_gate
//   computes it, in the same single precision. A race reset (F2 in the
//   window: the lap count back to 0 and the car at its start pose, at rest)
//   starts the timing and the judgement again.
// - The judgement (judge/Clap_judge.h): the recorded contacts, and the
//   progress of a tracker (world/Cprogress_tracker.h) fed the recorded
//   positions, as the session's was.
// - From a trace, which has no commands: the acceleration and yaw rate from
//   the change of speed and heading over each frame; the commands stay 0.
// - The front wheels' angle: the recorded steering smoothed as the frame
//   step smooths it (0 from a trace).
//
// Each panel row's lap after a race reset is the one the panel kept: rows
// without a lap of the new race keep the previous race's texts.
class Creplay
{
public:
    // A completed lap: the frame whose start saw the passage, its time as
    // the lap timing measured it, and whether it counts.
    struct lap
    {
        std::size_t frame = 0;
        irr::f32 time_s = 0.f;
        bool valid = false;
    };
    // A panel row: lap `number` (counted from 1 in its race) of `time_s`;
    // shown false for a row that never had a lap ("Lap --").
    struct panel_row
    {
        bool shown = false;
        irr::u32 number = 0;
        irr::f32 time_s = 0.f;
        bool valid = true;
    };
    struct panel
    {
        panel_row rows[3];  // newest first
        bool has_best = false;
        irr::f32 best_s = 0.f;
    };

    // Makes the replay of run on track; false with one line in error when
    // the run does not fit the track: a replay file, or a trace with its
    // facts line, of other walls, or a run recorded with a centre line and
    // played on a track without one, or the other way round, or whose
    // positions along the centre line are not this track's (an older trace,
    // without the facts line, of another track).
    bool build(recorded_run run, const replay_track& track, std::string& error);

    irr::u32 frame_ms() const { return period; }
    bool has_commands() const { return commands; }
    bool has_centre_line() const { return centre_line; }
    // Frames, frame 0 included: the file's frames + 1.
    std::size_t size() const { return records.size(); }
    const frame_record& frame(std::size_t k) const { return records[k]; }
    // The front wheels' steering at frame k, [-1, 1] (Cfront_wheel_animator).
    irr::f32 wheel_steering(std::size_t k) const { return wheels[k]; }
    // The laps of every race, in order.
    const std::vector<lap>& laps() const { return all_laps; }
    // What the panel's lap rows and best time show at frame k.
    panel panel_at(std::size_t k) const;
    // The first frame after k that starts a wall contact (touching after a
    // clear frame); size() when there is none.
    std::size_t next_contact(std::size_t k) const;

private:
    struct race
    {
        std::size_t first_lap = 0;  // index into all_laps
        std::size_t lap_count = 0;  // laps of this race in all_laps
    };
    bool judge(const replay_track& track, std::string& error);

    irr::u32 period = 0;
    bool commands = false;
    bool centre_line = false;
    std::vector<frame_record> records;
    std::vector<irr::f32> wheels;
    std::vector<lap> all_laps;
    std::vector<race> races;
    std::vector<std::size_t> race_of;  // per frame
};

#endif
