#ifndef REDEZE_WORLD_CPROGRESS_TRACKER_H
#define REDEZE_WORLD_CPROGRESS_TRACKER_H

#include "world/Ccentre_line.h"

// Follows a car along a centre line frame by frame and adds up its signed
// progress (mm): > 0 along the driving direction, unwrapped across the
// start, so a full lap adds about length() and a lap driven backwards about
// -length().
//
// Each frame the car is projected on the part of the line near where it was
// last (within 2 * moved + half_width() mm of progress either way), so
// where two parts of the track lie side by side (a hairpin, the two sides of
// a narrow loop) it stays on its own part. Only when it is further than
// 2 * half_width() from that nearest point (it left its corridor) is the
// whole line searched; if the nearest point then lies outside the local
// window, the car has jumped (teleport, a cut through a wall): the tracker
// moves there and the frame adds nothing. A frame adds at most twice the
// distance the car moved (the progress of a car on the inside of a bend runs
// faster than the car), and a move longer than max_step adds nothing: no
// car covers that in one frame.
class Cprogress_tracker
{
public:
    // Starts at the car's position (world floor plane, mm) with no progress
    // (a position that is not finite: at the first finite one given to
    // update). The line must outlive the tracker. max_step: the longest move
    // one frame can make, mm (7 m/s for 100 ms is 700 mm).
    Cprogress_tracker(const Ccentre_line& line, double x, double z, double max_step = 2000);

    // Follows the car to (x, z) (world floor plane, mm), one frame after the
    // last call; returns the progress this frame added, mm. A position that
    // is not finite is ignored (adds 0, changes nothing).
    double update(double x, double z);

    // Progress accumulated since construction, mm, signed.
    double progress() const { return total; }
    // Starts a new lap count here: lap_progress() restarts from 0.
    void mark_lap() { lap_start = total; }
    // Progress accumulated since the last mark_lap() (or construction), mm.
    double lap_progress() const { return total - lap_start; }
    // Where the car was last seen on the line.
    const Ccentre_line::projection& where() const { return last; }

    // Everything update() depends on besides the line and max_step, for a
    // session's snapshot; restore() puts it back on the same line.
    struct memo
    {
        bool placed;
        double last_x, last_z;  // world floor plane, mm
        Ccentre_line::projection last;
        double total, lap_start;  // mm
    };
    memo save() const { return memo{placed, last_x, last_z, last, total, lap_start}; }
    void restore(const memo& m)
    {
        placed = m.placed;
        last_x = m.last_x;
        last_z = m.last_z;
        last = m.last;
        total = m.total;
        lap_start = m.lap_start;
    }

private:
    const Ccentre_line* line;
    double max_step;
    bool placed = false;
    double last_x = 0, last_z = 0;  // world floor plane, mm
    Ccentre_line::projection last{};
    double total = 0;      // mm
    double lap_start = 0;  // mm
};

#endif
