#ifndef REDEZE_EXAMPLES_CFRONT_LIDAR_AUTOPILOT_H
#define REDEZE_EXAMPLES_CFRONT_LIDAR_AUTOPILOT_H

#include "examples/front_lidar_parameters.h"
#include "sim/Cautopilot.h"

// An example driver for the plug-in interface, with a different law from the
// basic autopilot's: it centres the car between the side walls through a
// low-pass filter of the side readings (so it has memory, cleared by the
// restart call), and it chooses its speed from the front lidar, braking
// early enough to take the turn that the wall ahead announces. Its
// constants are front_lidar_parameters, tunable through the parameters
// factory.
class Cfront_lidar_autopilot final : public Cautopilot
{
public:
    explicit Cfront_lidar_autopilot(const front_lidar_parameters& parameters = front_lidar_parameters());

    void compute(autopilot_input input, irr::f32* output) override;

    // Its memory, for the plug-in's state hooks (snapshots of a run).
    struct memory
    {
        bool have_previous;
        irr::u32 previous_ms;          // ms
        irr::f32 filtered_difference;  // mm
    };
    memory save() const { return memory{have_previous, previous_ms, filtered_difference}; }
    void restore(const memory& m)
    {
        have_previous = m.have_previous;
        previous_ms = m.previous_ms;
        filtered_difference = m.filtered_difference;
    }

private:
    front_lidar_parameters p;
    bool have_previous = false;
    irr::u32 previous_ms = 0;
    // Filtered right-minus-left reading, mm.
    irr::f32 filtered_difference = 0.f;
};

#endif
