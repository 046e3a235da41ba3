#include "session/Cguarded_autopilot.h"

#include <exception>

Cguarded_autopilot::Cguarded_autopilot(Cautopilot* inner_autopilot, const std::string& plugin_name)
    : inner(inner_autopilot), plugin(plugin_name), failure()
{
}

void Cguarded_autopilot::compute(autopilot_input input, irr::f32* output)
{
    if (!failure.empty())
        return;  // a failed plug-in is not asked again
    try
    {
        inner->compute(input, output);
        return;
    }
    catch (const std::exception& exception)
    {
        failure = "autopilot '" + plugin + "' threw an exception in compute: " + exception.what();
    }
    catch (...)
    {
        failure = "autopilot '" + plugin + "' threw an exception in compute (not a std::exception)";
    }
    output[0] = 0.f;
    output[1] = 0.f;
}
