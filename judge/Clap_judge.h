#ifndef REDEZE_JUDGE_CLAP_JUDGE_H
#define REDEZE_JUDGE_CLAP_JUDGE_H

#include <utility>
#include <vector>

#include <irrTypes.h>

// Decides, lap by lap, whether a timed lap counts: a lap is valid when the
// car touched no wall during it and actually went round, i.e. its progress
// along the centre line during the lap is at least min_lap_fraction of the
// line's length, in the driving direction. Without a centre line only the
// contacts decide.
//
// Fed once per frame, in the frame's order: the lap timing (at the start of
// the frame, from the previous frame's pose) first, then what the car's
// motion during the frame did (contact, progress). So a lap that completes
// in a frame ends at the pose where the gate saw it, and the motion of that
// frame belongs to the next lap.
class Clap_judge
{
public:
    // A lap as judged.
    struct lap
    {
        irr::f32 time_s = 0.f;   // as the lap timing measured it, s
        bool valid = false;      // no contact and went round
        irr::u32 contacts = 0;   // contact episodes that touched this lap
        double progress_mm = 0;  // centre-line progress during the lap, mm (0 without a line)
    };

    static constexpr double min_lap_fraction = 0.9;

    // length_mm: the centre line's length; 0 when there is none.
    explicit Clap_judge(double length_mm = 0);

    // The lap timing of this frame: passage says the gate started or
    // completed a lap; lap_time_s is the completed lap's time (ignored for
    // the first passage, which only starts the timing).
    void passage(bool completes_lap, irr::f32 lap_time_s);
    // The car's motion during this frame: touching a wall, and the centre-line
    // progress it added (mm, signed).
    void motion(bool contact, double progress_mm);

    const std::vector<lap>& laps() const { return done; }
    // Contact episodes over the whole run: an episode starts at a touching
    // frame after a clear one (or the first frame) and ends when the car is clear.
    irr::u32 contact_episodes() const { return episodes; }
    bool in_contact() const { return touching; }
    // Progress since the current lap began (the latest passage, or the start).
    double lap_progress_mm() const { return lap_progress; }
    bool judged_by_progress() const { return length > 0; }

    // The judgement so far besides the line's length, for a session's
    // snapshot; restore() puts it back.
    struct memo
    {
        std::vector<lap> done;
        irr::u32 episodes;
        bool touching;
        irr::u32 lap_contacts;
        double lap_progress;  // mm
    };
    memo save() const { return memo{done, episodes, touching, lap_contacts, lap_progress}; }
    void restore(memo m)
    {
        done = std::move(m.done);
        episodes = m.episodes;
        touching = m.touching;
        lap_contacts = m.lap_contacts;
        lap_progress = m.lap_progress;
    }

private:
    double length;
    std::vector<lap> done;
    irr::u32 episodes = 0;
    bool touching = false;
    irr::u32 lap_contacts = 0;  // episodes that touched the current lap
    double lap_progress = 0;
};

#endif
