// Small plug-ins that drive in ways the judgement must see through, one
// library each, chosen by the macro DRIVE when the test tree builds them:
//   circle    drives to the arch, then circles under it (laps are timed,
//             but the car goes nowhere)
//   straight  full throttle straight ahead: into the wall at the end of the
//             long straight
//   stop      brakes from the start: never reaches the arch
//   overdrive a throttle of 40, far outside the [-1, 1] it is meant for,
//             which the mixing passes on as it comes: into the wall and
//             off the floor at four times the top speed

#include "sim/autopilot_plugin.h"

namespace
{
#if defined(DRIVE_circle)
// Throttle that holds the car near a speed, mm/s.
irr::f32 hold_speed(irr::f32 speed, irr::f32 wanted)
{
    const irr::f32 t = (wanted - speed) * 0.002f;
    return t > 1.f ? 1.f : (t < -1.f ? -1.f : t);
}
#endif

class Cdriving_plugin final : public Cautopilot
{
public:
    void compute(autopilot_input input, irr::f32* output) override
    {
#if defined(DRIVE_circle)
        // Along the straight's centre line, then at full left lock, slowly,
        // on a circle that crosses the arch's box once a turn.
        if (input.time_ms < circle_from_ms)
        {
            output[0] = 0.f;
            output[1] = hold_speed(input.speed, 1500.f);
        }
        else
        {
            output[0] = -1.f;
            output[1] = hold_speed(input.speed, 300.f);
        }
#elif defined(DRIVE_straight)
        (void)input;
        output[0] = 0.f;
        output[1] = 1.f;
#elif defined(DRIVE_overdrive)
        (void)input;
        output[0] = 0.f;
        output[1] = 40.f;
#else
        (void)input;
        output[0] = 0.f;
        output[1] = -1.f;
#endif
    }

#if defined(DRIVE_circle)
    // When the car, at 1.5 m/s from the start, is about 550 mm short of the
    // arch's centre (x = 3150 mm), read off a trace.
    static const irr::u32 circle_from_ms = 4048;
#endif
};
}  // namespace

extern "C" REDEZE_AUTOPILOT_EXPORT Cautopilot* redeze_create_autopilot()
{
    return new Cdriving_plugin();
}
