#ifndef REDEZE_SIM_CBASIC_AUTOPILOT_H
#define REDEZE_SIM_CBASIC_AUTOPILOT_H

#include "sim/Cautopilot.h"

// The built-in driver, without memory: steers towards the side with more free
// space (0.002 per mm of right-minus-left, full lock at 500 mm) and slows from
// 6500 mm/s down to 3650 mm/s at full lock. Uses only left, right and speed.
// Final because its destructor, like the interface's, is not virtual.
class Cbasic_autopilot final : public Cautopilot
{
public:
    void compute(autopilot_input input, irr::f32* output) override;
};

#endif
