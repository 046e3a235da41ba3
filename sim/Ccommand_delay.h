#ifndef REDEZE_SIM_CCOMMAND_DELAY_H
#define REDEZE_SIM_CCOMMAND_DELAY_H

#include <cstddef>
#include <vector>

#include <irrTypes.h>

// The lag between the commands a car is given and the ones its motor and
// servo act on: a line of `frames` pairs (throttle, steering). Each frame
// pushes the commands given and takes out those given `frames` frames
// before (0, 0 while the line fills: the car was at rest); with 0 frames
// what goes in comes straight out.
class Ccommand_delay
{
public:
    struct commands
    {
        irr::f32 throttle = 0.f;
        irr::f32 steering = 0.f;
    };

    explicit Ccommand_delay(irr::u32 frames = 0);

    commands push(commands given);
    // An empty line again (every pending pair (0, 0)).
    void clear();
    irr::u32 frames() const { return static_cast<irr::u32>(line.size()); }

    // The pending pairs, oldest (next out) first; restore makes the line
    // these pairs (their count is then the delay).
    std::vector<commands> pending() const;
    void restore(const std::vector<commands>& pairs);

private:
    std::vector<commands> line;
    std::size_t oldest = 0;  // index of the next pair out
};

#endif
