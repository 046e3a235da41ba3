#include "plugin/Cguarded_autopilot.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "plugin/plugin_exit.h"

Cguarded_autopilot::Cguarded_autopilot(Cautopilot* inner_autopilot, const std::string& plugin_name,
                                       plugin_state_hooks hooks)
    : inner(inner_autopilot), plugin(plugin_name), state(hooks), failure()
{
}

Cguarded_autopilot::Cguarded_autopilot(std::unique_ptr<Cisolated_autopilot> in_its_process,
                                       const std::string& plugin_name)
    : inner(in_its_process.get()), isolated(std::move(in_its_process)), plugin(plugin_name), failure()
{
}

namespace
{
// Runs a hook; an exception becomes error.
template <class Call>
bool guarded(const std::string& plugin, const char* hook, std::string& error, Call call)
{
    try
    {
        const plugin_call calling(plugin, hook);
        return call();
    }
    catch (const std::exception& exception)
    {
        error = "autopilot '" + plugin + "' threw an exception in " + hook + ": " + exception.what();
    }
    catch (...)
    {
        error = "autopilot '" + plugin + "' threw an exception in " + hook + " (not a std::exception)";
    }
    return false;
}
}  // namespace

bool Cguarded_autopilot::save(std::vector<unsigned char>& bytes, std::string& error)
{
    bytes.clear();
    if (!has_state_hooks())
        return true;
    return guarded(plugin, REDEZE_AUTOPILOT_SAVE_NAME, error,
                   [&]
                   {
                       const size_t size = state.save(inner, nullptr, 0);
                       bytes.resize(size);
                       if (size > 0 && state.save(inner, bytes.data(), size) != size)
                       {
                           error = "autopilot '" + plugin + "': " + REDEZE_AUTOPILOT_SAVE_NAME +
                                   " changed its size between two calls";
                           bytes.clear();
                           return false;
                       }
                       return true;
                   });
}

bool Cguarded_autopilot::restore(const std::vector<unsigned char>& bytes, std::string& error)
{
    if (!has_state_hooks())
        return true;
    return guarded(plugin, REDEZE_AUTOPILOT_RESTORE_NAME, error,
                   [&]
                   {
                       if (state.restore(inner, bytes.data(), bytes.size()) == 0)
                           return true;
                       error = "autopilot '" + plugin + "' refused the state of the snapshot";
                       return false;
                   });
}

void Cguarded_autopilot::compute(autopilot_input input, irr::f32* output)
{
    if (!failure.empty())
        return;  // a failed plug-in is not asked again
    if (isolated)
    {
        // Its own process's failures are said by it; nothing of ours to catch.
        isolated->compute(input, output);
        failure = isolated->failure();
        refuse_what_is_not_a_number(input, output);
        return;
    }
    const char* const call = input.restart ? "its restart call" : "compute";
    try
    {
        const plugin_call calling(plugin, call);
        inner->compute(input, output);
        refuse_what_is_not_a_number(input, output);
        return;
    }
    catch (const std::exception& exception)
    {
        failure = "autopilot '" + plugin + "' threw an exception in " + call + ": " + exception.what();
    }
    catch (...)
    {
        failure = "autopilot '" + plugin + "' threw an exception in " + call + " (not a std::exception)";
    }
    output[0] = 0.f;
    output[1] = 0.f;
}

void Cguarded_autopilot::refuse_what_is_not_a_number(const autopilot_input& input, irr::f32* output)
{
    if (!refuse_non_finite || input.restart || !failure.empty() ||
        (std::isfinite(output[0]) && std::isfinite(output[1])))
        return;
    char text[160];
    std::snprintf(text, sizeof text, "gave steering %g and throttle %g at %.3f s",
                  static_cast<double>(output[0]), static_cast<double>(output[1]), input.time_ms / 1000.0);
    failure = "autopilot '" + plugin + "' " + text + ": commands must be finite numbers";
    output[0] = 0.f;
    output[1] = 0.f;
}
