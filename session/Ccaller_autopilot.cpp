#include "session/Ccaller_autopilot.h"

void Ccaller_autopilot::compute(autopilot_input input, irr::f32* output)
{
    if (input.restart)
        return;
    output[0] = steering;
    output[1] = throttle;
}
