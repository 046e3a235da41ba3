// My first autopilot: steer towards the side with more room, slow down in turns.
#include <algorithm>
#include <cmath>

#include "sim/autopilot_plugin.h"

class Cmy_autopilot : public Cautopilot
{
public:
    void compute(autopilot_input input, irr::f32* output) override
    {
        // The side lidars look 45 degrees left and right; 0 means no echo
        // within their 6000 mm.
        const float left = input.left > 0 ? input.left : 6000.f;
        const float right = input.right > 0 ? input.right : 6000.f;
        // Steering, > 0 turns right: full lock at 500 mm more room on one side.
        const float steering = std::clamp((right - left) * 0.002f, -1.f, 1.f);
        // 6000 mm/s on a straight, 3000 mm/s at full lock.
        const float target_speed = 6000.f - 3000.f * std::fabs(steering);
        output[0] = steering;
        output[1] = (target_speed - input.speed) * 0.005f;  // throttle, < 0 brakes
    }
};

extern "C" REDEZE_AUTOPILOT_EXPORT Cautopilot* redeze_create_autopilot()
{
    return new Cmy_autopilot();  // lives until the process ends
}
