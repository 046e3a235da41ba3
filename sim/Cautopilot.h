#ifndef REDEZE_SIM_CAUTOPILOT_H
#define REDEZE_SIM_CAUTOPILOT_H

#include <irrTypes.h>

#include "sim/autopilot_input.h"

// The plug-in point for driving programs. Called once per frame while the
// autopilot is on, and once with input.restart = 1 when it is switched on.
class Cautopilot
{
public:
    // output[0] = steering, output[1] = throttle, both meant for [-1, 1]
    // (steering > 0 turns right; throttle > 0 drives, < 0 brakes). The caller
    // zeroes both before an ordinary call, so an element left unwritten means 0.
    virtual void compute(autopilot_input input, irr::f32* output) = 0;

protected:
    // The application never deletes an autopilot through this interface;
    // a protected destructor makes that a compile error instead of a leak of
    // the derived part.
    ~Cautopilot() = default;
};

#endif
