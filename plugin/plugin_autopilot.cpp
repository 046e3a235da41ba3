#include "plugin/plugin_autopilot.h"

#include <exception>
#include <filesystem>
#include <mutex>
#include <vector>

#include "plugin/platform_library.h"
#include "plugin/plugin_exit.h"
#include "sim/autopilot_plugin.h"

namespace
{
// Plug-in autopilots are never deleted (the interface promises them the
// process's lifetime, and their destructor lives in a library we cannot
// vouch for). They stay listed here so that they are still reachable when
// the session that drove them has gone: kept on purpose, not lost.
void keep_for_the_process(Cautopilot* autopilot)
{
    // Never destroyed either, so the list outlives static destruction.
    static std::mutex guard;
    static auto* const kept = new std::vector<Cautopilot*>;
    const std::lock_guard<std::mutex> lock(guard);
    kept->push_back(autopilot);
}

// Calls the factory; an exception becomes an error line.
template <class Call>
Cautopilot* call_factory(const std::string& path, const char* name, Call call, std::string& error)
{
    try
    {
        const plugin_call calling(path, "its factory");
        Cautopilot* autopilot = call();
        if (!autopilot)
            error = std::string(name) + "() of '" + path + "' returned no autopilot";
        else
            keep_for_the_process(autopilot);
        return autopilot;
    }
    catch (const std::exception& exception)
    {
        error = std::string(name) + "() of '" + path + "' threw an exception: " + exception.what();
    }
    catch (...)
    {
        error = std::string(name) + "() of '" + path + "' threw an exception (not a std::exception)";
    }
    return nullptr;
}

// The library at path, opened; null with one line in error.
void* open_plugin_library(const std::string& path, std::string& error)
{
    // A bare name is looked up in the system's library folders only; a file
    // of that name in the working folder is what the user means.
    std::string where = path;
    std::error_code missing;
    if (std::filesystem::path(path).parent_path().empty() && std::filesystem::is_regular_file(path, missing))
        where = "./" + path;
    std::string reason;
    // Its static constructors run here.
    const plugin_call loading(path, "its static constructors");
    void* library = platform_open_library(where, reason);
    if (!library)
        error = "cannot load the autopilot library '" + path + "': " + reason;
    return library;
}

// The factory of that name in the library; null with one line in error
// when it is missing or exported as data.
void* find_factory(void* library, const std::string& path, const char* name, std::string& error)
{
    std::string reason;
    void* symbol = platform_find_symbol(library, name, reason);
    if (!symbol)
    {
        error = "the autopilot library '" + path + "' does not export " + name + "(): " + reason;
        return nullptr;
    }
    if (platform_symbol_kind_of(symbol) == platform_symbol_kind::data)
    {
        error = "the autopilot library '" + path + "' exports " + name + " as data, not as a function";
        return nullptr;
    }
    return symbol;
}

const char* factory_name(bool with_parameters)
{
    return with_parameters ? REDEZE_AUTOPILOT_PARAMETERS_FACTORY_NAME : REDEZE_AUTOPILOT_FACTORY_NAME;
}
}  // namespace

bool find_plugin_factory(const std::string& path, bool with_parameters, std::string& error)
{
    void* library = open_plugin_library(path, error);
    return library && find_factory(library, path, factory_name(with_parameters), error);
}

Cautopilot* load_plugin_autopilot(const std::string& path, const std::string& parameters, std::string& error,
                                  plugin_state_hooks* state)
{
    void* library = open_plugin_library(path, error);
    if (!library)
        return nullptr;

    if (state)
    {
        // Both or neither: half a pair could save what it cannot put back.
        std::string absent;
        void* save = platform_find_symbol(library, REDEZE_AUTOPILOT_SAVE_NAME, absent);
        void* restore = platform_find_symbol(library, REDEZE_AUTOPILOT_RESTORE_NAME, absent);
        if (save && restore && platform_symbol_kind_of(save) != platform_symbol_kind::data &&
            platform_symbol_kind_of(restore) != platform_symbol_kind::data)
        {
            state->save = reinterpret_cast<redeze_autopilot_save>(save);
            state->restore = reinterpret_cast<redeze_autopilot_restore>(restore);
        }
        else
            *state = plugin_state_hooks();
    }
    const char* const name = factory_name(!parameters.empty());
    void* symbol = find_factory(library, path, name, error);
    if (!symbol)
        return nullptr;

    if (parameters.empty())
    {
        const auto factory = reinterpret_cast<redeze_autopilot_factory>(symbol);
        return call_factory(
            path, name, [factory] { return factory(); }, error);
    }
    const auto factory = reinterpret_cast<redeze_autopilot_parameters_factory>(symbol);
    Cautopilot* autopilot = call_factory(
        path, name, [&] { return factory(parameters.c_str()); }, error);
    if (!autopilot && error.find("returned no autopilot") != std::string::npos)
        error = "the autopilot library '" + path + "' refused the parameters '" + parameters + "'";
    return autopilot;
}
