#ifndef REDEZE_SIM_CTIMED_COMMAND_DELAY_H
#define REDEZE_SIM_CTIMED_COMMAND_DELAY_H

#include <cstdint>
#include <vector>

// The lag between the commands a car is given and the ones its motor and
// servo act on, stated in time (a vehicle's command delay in seconds; the
// built-in car's varied delay in frames is sim/Ccommand_delay.h): the
// commands acting at time t are the last ones given at or before
// t - delay, and (0, 0) before any (the car was at rest).
//
// Commands are given at frame times only, so at a frame period P they act
// ceil(delay / P) frames after they were given: the delay rounded up to
// whole frames, the same time at every period for a delay that is a whole
// number of frames. Times are whole microseconds, so that the frames'
// times need no rounding of sums of seconds.
class Ctimed_command_delay
{
public:
    struct commands
    {
        double throttle = 0;  // [-1, 1]
        double steering = 0;  // [-1, 1]
    };
    struct given
    {
        std::int64_t time_us = 0;
        commands values;
    };

    explicit Ctimed_command_delay(std::int64_t delay_us = 0);

    // Gives commands at time_us (not before the previous time) and returns
    // the ones acting at that time.
    commands push(std::int64_t time_us, commands values);
    // No commands given yet.
    void clear();
    std::int64_t delay_us() const { return delay; }

    // The commands given that still act or will, oldest first; restore
    // makes the line these (a snapshot's way back).
    std::vector<given> pending() const;
    void restore(const std::vector<given>& line);

private:
    std::int64_t delay;
    std::vector<given> line;  // from first on, oldest first
    std::size_t first = 0;
};

#endif
