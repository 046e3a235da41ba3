// Small plug-ins that fail in every way a plug-in can, one library each,
// chosen by the macro FAULT when the test tree builds them:
//   factory_throws, factory_returns_null, compute_throws, compute_throws_int,
//   factory_is_data, unresolved_symbol, parameters (accepts "speed=<n>" and
//   refuses anything else), no_factory, huge_state (state hooks whose state
//   is 17 MiB, more than a snapshot holds);
// and from the frame at 160 ms (frame 10 at 16 ms) on: compute_nan (a NaN
// steering), compute_inf (an infinite throttle), exit_0 and exit_3
// (exit(0), exit(3)), quick_exit_0, compute_crashes (abort()), null_write (a store through a
// null pointer), endless_loop (SIGTERM and SIGINT ignored, then a loop that
// never ends), fork (the frame goes on in two processes); restart_throws
// (its restart call throws), factory_exits and constructor_exits (exit(0)
// in the factory, in a static constructor of the library). These take the
// parameters "after_ms=N": the fault from the frame at N ms on instead.

#include <csignal>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "sim/autopilot_plugin.h"

namespace
{
// Drives straight at a constant throttle; throws from the frame at time
// throw_after_ms on when asked to.
class Cfaulty_autopilot final : public Cautopilot
{
public:
    explicit Cfaulty_autopilot(float speed, irr::u32 fault_ms = 160) : throttle(speed), after_ms(fault_ms) {}

    void compute(autopilot_input input, irr::f32* output) override
    {
        output[0] = 0.f;
        output[1] = throttle;
        const bool now = input.restart == 0 && input.time_ms >= after_ms;
#if defined(FAULT_compute_throws)
        if (now)
            throw std::runtime_error("wheel fell off at " + std::to_string(input.time_ms) + " ms");
#elif defined(FAULT_compute_throws_int)
        if (now)
            throw 42;
#elif defined(FAULT_restart_throws)
        (void)now;
        if (input.restart)
            throw std::runtime_error("no fuel at the start");
#elif defined(FAULT_compute_nan)
        if (now)
            output[0] = std::numeric_limits<float>::quiet_NaN();
#elif defined(FAULT_compute_inf)
        if (now)
            output[1] = std::numeric_limits<float>::infinity();
#elif defined(FAULT_exit_0)
        if (now)
            std::exit(0);
#elif defined(FAULT_exit_3)
        if (now)
            std::exit(3);
#elif defined(FAULT_quick_exit_0)
        if (now)
            std::quick_exit(0);
#elif defined(FAULT_compute_crashes)
        // What no guard can catch in the simulator's process: only a host
        // process of its own keeps the simulator up.
        if (now)
            std::abort();
#elif defined(FAULT_null_write)
        if (now)
            *static_cast<volatile int*>(nowhere) = 1;
#elif defined(FAULT_endless_loop)
        if (now)
        {
            std::signal(SIGTERM, SIG_IGN);
            std::signal(SIGINT, SIG_IGN);
            for (volatile unsigned long spin = 0;; spin = spin + 1)
            {
            }
        }
#elif defined(FAULT_fork)
        if (now && !forked)
        {
            forked = true;
            fork();
        }
#else
        (void)now;
#endif
    }

private:
    float throttle;
    irr::u32 after_ms;
#if defined(FAULT_null_write)
    void* volatile nowhere = nullptr;
#endif
#if defined(FAULT_fork)
    bool forked = false;
#endif
};

#if defined(FAULT_constructor_exits)
// Runs when the library is loaded, before any factory is asked.
struct Cexits_when_loaded
{
    Cexits_when_loaded() { std::exit(0); }
} exits_when_loaded;
#endif
}  // namespace

#if defined(FAULT_factory_throws)
extern "C" REDEZE_AUTOPILOT_EXPORT Cautopilot* redeze_create_autopilot()
{
    throw std::runtime_error("no licence for this car");
}
#elif defined(FAULT_factory_exits)
extern "C" REDEZE_AUTOPILOT_EXPORT Cautopilot* redeze_create_autopilot()
{
    std::exit(0);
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
#if defined(FAULT_compute_nan) || defined(FAULT_compute_inf) || defined(FAULT_exit_0) ||      \
    defined(FAULT_exit_3) || defined(FAULT_quick_exit_0) || defined(FAULT_compute_crashes) || \
    defined(FAULT_null_write) || defined(FAULT_endless_loop) || defined(FAULT_fork)
extern "C" REDEZE_AUTOPILOT_EXPORT Cautopilot* redeze_create_autopilot_with(const char* parameters)
{
    const std::string text = parameters;
    if (text.compare(0, 9, "after_ms=") != 0)
        return nullptr;
    return new Cfaulty_autopilot(0.5f, static_cast<irr::u32>(std::stoul(text.substr(9))));
}
#endif
#endif
