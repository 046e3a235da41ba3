#include "window/fixed_step_loop.h"

#include <chrono>
#include <cstdint>

#include "process/stop_request.h"
#include "window/Cstep_scheduler.h"

bool run_fixed_steps(irr::IrrlichtDevice* device, irr::u32 step_ms, const std::function<bool()>& step,
                     const std::function<bool()>& stepped, const std::function<void()>& draw)
{
    Cstep_scheduler scheduler(step_ms);
    const auto clock_origin = std::chrono::steady_clock::now();
    const auto real_us = [clock_origin]
    {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now() - clock_origin)
                                              .count());
    };
    std::uint64_t last_draw_us = 0;
    for (;;)
    {
        // SIGINT or SIGTERM: ended as if the window were closed.
        if (stop_requested())
            device->closeDevice();
        // Input: keys and mouse reach the application with the engine's clock
        // at the latest step's time; what they change acts from the next step.
        if (!device->run())
            return true;

        // Simulate: the steps real time asks for.
        const std::uint64_t now = real_us();
        const std::uint32_t steps = scheduler.steps_for_frame(now);
        for (std::uint32_t i = 0; i < steps; ++i)
            if (!step())
                return false;

        // Draw the latest state, or wait for the next step.
        if (stepped() && (steps > 0 || now - last_draw_us >= idle_redraw_us))
        {
            draw();
            last_draw_us = now;
        }
        else
            device->sleep(1, false);
    }
}
