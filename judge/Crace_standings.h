#ifndef REDEZE_JUDGE_CRACE_STANDINGS_H
#define REDEZE_JUDGE_CRACE_STANDINGS_H

#include <cstddef>
#include <vector>

#include <irrTypes.h>

// The standings of a race, frame by frame: who leads, when the race is
// finished, the final order, each car's gap to the leader and its overtakes.
// Pure bookkeeping over what the race hands it each frame; cars are indexed
// 0 to count - 1 (car 1 is index 0).
//
// - The flag falls in the first frame in which a car has completed the
//   race's laps. The cars that completed them in that frame finish there;
//   every other car finishes at its next passage through the arch in a later
//   frame (the first passage, which starts its timing, counts too). A race
//   without laps (a race of a time) has no flag.
// - A finished car's standing is taken at its finish (its valid laps, its
//   progress, the time); it may drive on, but what it does then no longer
//   counts.
// - The order: more valid laps first; then, of cars with as many, those that
//   finished, the earlier finish first; then the others, the farther along
//   the centre line first; then the lower car number.
// - Progress is along the centre line from car 1's start, mm: each car's own
//   progress less how far behind car 1 it started, so that every car's
//   figure measures the same road.
// - The gap of a car to the leader (the first in the order), s: how much
//   later than the leader it reached the point where it stood at its finish
//   (or at the end of the race, not finished), that is its finish (or the
//   race's latest time) less the time the leader first reached that point
//   (linear between the leader's frames). Negative when the car got farther
//   than the leader ever did (it is behind on valid laps): then minus the
//   leader's gap to it. 0 for the leader. On a track without a centre line
//   (no progress to compare) the gap is the difference of the finishes
//   where both finished, else 0.
// - An overtake is counted for a car each time its progress goes from below
//   another's to above it, while neither has finished: the order along the
//   centre line, frame by frame.
class Crace_standings
{
public:
    // What a car did by the end of a frame.
    struct car_frame
    {
        double progress_mm = 0;   // along the centre line from car 1's start (see above)
        bool passage = false;     // the arch saw it pass at the start of this frame
        irr::u32 laps = 0;        // completed laps
        irr::u32 valid_laps = 0;  // of them valid (race/Crace.h's rule)
    };

    // laps: the race's laps, 0 for a race of a time. along_line: the track
    // has a centre line, so progress tells the cars apart.
    Crace_standings(std::size_t cars, irr::u32 laps, bool along_line = true);

    // The state every car's frame left, at time_ms (one entry per car).
    // The first call gives the cars' starting state (time 0, no passage).
    void frame(irr::u32 time_ms, const std::vector<car_frame>& cars);

    std::size_t cars() const { return standing.size(); }
    // A car has completed the race's laps.
    bool flag() const { return flag_fallen; }
    bool finished(std::size_t car) const { return standing[car].finished; }
    // Every car has finished: the race is over.
    bool all_finished() const;
    // The time of the car's finish, ms; 0 while it has not finished.
    irr::u32 finish_ms(std::size_t car) const { return standing[car].finish_ms; }
    // Car indices in the order above, the leader first.
    std::vector<std::size_t> order() const;
    // 1 for the leader, 2 for the next...
    std::size_t position(std::size_t car) const;
    double gap_s(std::size_t car) const;
    irr::u32 overtakes(std::size_t car) const { return standing[car].overtakes; }
    // The car's progress where it stands in the standings (at its finish, or now).
    double progress_mm(std::size_t car) const { return standing[car].at.progress_mm; }

private:
    struct car_standing
    {
        car_frame at;  // the latest frame, or the finish's
        bool finished = false;
        irr::u32 finish_ms = 0;
        irr::u32 overtakes = 0;
        // The car's farthest progress so far and the time it got there,
        // each time it grew: (time ms, progress mm).
        std::vector<std::pair<irr::u32, double>> farthest;
    };
    // When the car first reached progress, ms (linear between frames);
    // negative when it never did.
    double reached_ms(std::size_t car, double progress) const;
    // Where the car stands for its gap: its time and progress.
    irr::u32 standing_ms(std::size_t car) const;
    bool ahead(std::size_t a, std::size_t b) const;

    irr::u32 race_laps;
    bool along_line;
    bool flag_fallen = false;
    irr::u32 flag_ms = 0;
    irr::u32 latest_ms = 0;
    bool started = false;
    std::vector<car_standing> standing;
};

#endif
