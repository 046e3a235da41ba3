#include "plugin/Cguarded_autopilot.h"

#include <exception>

#include "plugin/plugin_exit.h"

Cguarded_autopilot::Cguarded_autopilot(Cautopilot* inner_autopilot, const std::string& plugin_name,
                                       plugin_state_hooks hooks)
    : inner(inner_autopilot), plugin(plugin_name), state(hooks), failure()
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
    const char* const call = input.restart ? "its restart call" : "compute";
    try
    {
        const plugin_call calling(plugin, call);
        inner->compute(input, output);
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
