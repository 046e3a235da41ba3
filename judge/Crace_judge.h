#ifndef REDEZE_JUDGE_CRACE_JUDGE_H
#define REDEZE_JUDGE_CRACE_JUDGE_H

#include <cstddef>
#include <vector>

#include <irrTypes.h>

#include "app/lap_event.h"
#include "judge/Clap_judge.h"

// The race's judgement on top of each car's own (judge/Clap_judge.h): the
// car-car contacts, in episodes, and each car's laps with them.
//
// An episode of a pair of cars starts at a frame in which they touch and
// lasts as long as the caller reports them, frame after frame (the race
// reports a pair while it touches or stays close); it is counted for both
// cars, with the car that was behind when it began.
//
// A lap is valid when its car's own judgement says so (no wall contact, it
// went round) and the car was not the one behind in any car-car contact
// during it: a race director blames the car that runs into the one ahead,
// and the car in front keeps its lap. An episode counts on the lap in which
// it begins, and on the next one too when it goes on across the arch, as a
// wall contact does.
//
// Fed once per frame, in the frame's order: each car's passage through the
// arch at the start of the frame (from the previous frame's pose) first,
// then the pairs that touched during the frame's motion. Cars are indices
// (car 1 is 0).
class Crace_judge
{
public:
    // A lap of a car as the race judges it.
    struct lap
    {
        irr::f32 time_s = 0.f;             // as the lap timing measured it, s
        bool valid = false;                // the rule above
        irr::u32 contacts = 0;             // wall contact episodes that touched it
        irr::u32 car_contacts = 0;         // car-car contact episodes that touched it
        irr::u32 car_contacts_behind = 0;  // of them, those in which this car was behind
        double progress_mm = 0;            // centre-line progress during the lap, mm
    };
    // Two cars touching in a frame: a < b, the one behind (a or b), and
    // where (world floor plane, mm).
    struct touch
    {
        std::size_t a = 0, b = 0;
        std::size_t behind = 0;
        double x_mm = 0, z_mm = 0;
    };
    // A car-car contact episode: its first frame's touch and time.
    struct episode
    {
        irr::u32 time_ms = 0;
        touch first;
    };

    explicit Crace_judge(std::size_t cars);

    // The car's passage at the start of this frame; judged: its own
    // judgement of the lap the passage completes (lap_event::lap_completed).
    void passage(std::size_t car, const lap_event& event, const Clap_judge::lap& judged = Clap_judge::lap());
    // The pairs in contact during this frame's motion, at time_ms; each pair
    // at most once. A pair with an episode going on continues it (its
    // behind, x_mm and z_mm are then not read).
    void contacts(irr::u32 time_ms, const std::vector<touch>& touching);

    const std::vector<lap>& laps(std::size_t car) const { return cars[car].laps; }
    irr::u32 valid_laps(std::size_t car) const;
    // Episodes the car took part in, and of them those in which it was behind.
    irr::u32 car_contacts(std::size_t car) const { return cars[car].contacts; }
    irr::u32 car_contacts_behind(std::size_t car) const { return cars[car].behind; }
    // The pair (a < b) has an episode going on: it was in the latest frame's contacts.
    bool ongoing(std::size_t a, std::size_t b) const { return ongoing_episode[a * count + b] != 0; }
    // Every episode so far, oldest first.
    const std::vector<episode>& episodes() const { return all; }

private:
    struct car
    {
        std::vector<lap> laps;
        irr::u32 contacts = 0, behind = 0;
        irr::u32 lap_contacts = 0, lap_behind = 0;  // on the current lap
    };
    // The episode going on for the pair (a < b) at a * count + b: its index
    // in all plus one, 0 for none.
    std::size_t count;
    std::vector<std::size_t> ongoing_episode;
    std::vector<car> cars;
    std::vector<episode> all;
};

#endif
