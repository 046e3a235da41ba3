#ifndef REDEZE_SESSION_CCALLER_AUTOPILOT_H
#define REDEZE_SESSION_CCALLER_AUTOPILOT_H

#include "sim/Cautopilot.h"

// The driver when the caller steers (the Python environment, tests): hands
// the simulator the commands the caller set before the frame, exactly as an
// autopilot's output, so the user's commands, the clamping and the smoothing
// apply as they do to any autopilot. The restart call changes nothing.
class Ccaller_autopilot final : public Cautopilot
{
public:
    void compute(autopilot_input input, irr::f32* output) override;

    irr::f32 steering = 0.f;  // [-1, 1]; > 0 turns right
    irr::f32 throttle = 0.f;  // [-1, 1]; > 0 drives, < 0 brakes
};

#endif
