// Small plug-ins that fail in every way a plug-in can, one library each,
// chosen by the macro FAULT when the test tree builds them:
//   factory_throws, factory_returns_null, compute_throws, compute_throws_int,
//   factory_is_data, unresolved_symbol, parameters (accepts "speed=<n>" and
//   refuses anything else), no_factory, huge_state (state hooks whose state
//   is 17 MiB, more than a snapshot holds).

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "sim/autopilot_plugin.h"

namespace
{
// Drives straight at a constant throttle; throws from the frame at time
// throw_after_ms on when asked to.
class Cfaulty_autopilot final : public Cautopilot
{
public:
    explicit Cfaulty_autopilot(float speed) : throttle(speed) {}

    void compute(autopilot_input input, irr::f32* output) override
    {
#if defined(FAULT_compute_throws)
        if (input.time_ms >= 160)
            throw std::runtime_error("wheel fell off at " + std::to_string(input.time_ms) + " ms");
#elif defined(FAULT_compute_throws_int)
        if (input.time_ms >= 160)
            throw 42;
#elif defined(FAULT_compute_crashes)
        // What no guard can catch in the simulator's process: only a host
        // process of its own keeps the simulator up.
        if (input.time_ms >= 160)
            std::abort();
#else
        (void)input;
#endif
        output[0] = 0.f;
        output[1] = throttle;
    }

private:
    float throttle;
};
}  // namespace

#if defined(FAULT_factory_throws)
extern "C" REDEZE_AUTOPILOT_EXPORT Cautopilot* redeze_create_autopilot()
{
    throw std::runtime_error("no licence for this car");
}
#elif defined(FAULT_factory_returns_null)
extern "C" REDEZE_AUTOPILOT_EXPORT Cautopilot* redeze_create_autopilot()
{
    return nullptr;
}
#elif defined(FAULT_factory_is_data)
// The right name on an object, not a function: calling it would jump into data.
extern "C"
{
    REDEZE_AUTOPILOT_EXPORT char redeze_create_autopilot[64] = {0};
}
#elif defined(FAULT_unresolved_symbol)
extern "C" void redeze_test_function_that_nobody_defines();
extern "C" REDEZE_AUTOPILOT_EXPORT Cautopilot* redeze_create_autopilot()
{
    redeze_test_function_that_nobody_defines();
    return nullptr;
}
#elif defined(FAULT_parameters)
extern "C" REDEZE_AUTOPILOT_EXPORT Cautopilot* redeze_create_autopilot()
{
    return new Cfaulty_autopilot(0.2f);
}
extern "C" REDEZE_AUTOPILOT_EXPORT Cautopilot* redeze_create_autopilot_with(const char* parameters)
{
    const std::string text = parameters;
    if (text.compare(0, 6, "speed=") != 0)
        return nullptr;
    return new Cfaulty_autopilot(std::stof(text.substr(6)));
}
#elif defined(FAULT_huge_state)
extern "C" REDEZE_AUTOPILOT_EXPORT Cautopilot* redeze_create_autopilot()
{
    return new Cfaulty_autopilot(0.5f);
}
extern "C" REDEZE_AUTOPILOT_EXPORT size_t redeze_save_autopilot(Cautopilot*, unsigned char* buffer,
                                                                size_t capacity)
{
    const size_t size = 17u << 20;
    for (size_t i = 0; i < size && capacity >= size; ++i)
        buffer[i] = static_cast<unsigned char>(i);
    return size;
}
extern "C" REDEZE_AUTOPILOT_EXPORT int redeze_restore_autopilot(Cautopilot*, const unsigned char*, size_t)
{
    return 0;
}
#elif defined(FAULT_no_factory)
extern "C" REDEZE_AUTOPILOT_EXPORT Cautopilot* create_autopilot()
{
    return new Cfaulty_autopilot(0.5f);
}
#else
extern "C" REDEZE_AUTOPILOT_EXPORT Cautopilot* redeze_create_autopilot()
{
    return new Cfaulty_autopilot(0.5f);
}
#endif
