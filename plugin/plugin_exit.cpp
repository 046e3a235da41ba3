#include "plugin/plugin_exit.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace
{
// The calls under way, innermost first, per thread: exit() runs its
// handlers on the thread that called it.
thread_local const plugin_call* current = nullptr;

std::mutex& handler_lock()
{
    static std::mutex* const lock = new std::mutex;  // never destroyed: exit handlers use it
    return *lock;
}
plugin_exit_handler& handler()
{
    static plugin_exit_handler* const h = new plugin_exit_handler;
    return *h;
}

void end_for_the_plugin(const std::string& how)
{
    const plugin_call* call = current;
    if (!call)
        return;         // the program's own exit
    current = nullptr;  // whatever the handler calls is the program's
    const std::string what = "autopilot '" + *call->plugin + "' " + how + " in " + call->call;
    plugin_exit_handler h;
    {
        const std::lock_guard<std::mutex> lock(handler_lock());
        h = handler();
    }
    if (h)
        h(what);
    else
        std::fprintf(stderr, "%s; the process ends with %d\n", what.c_str(), plugin_exit_code);
    std::fflush(nullptr);
#ifdef _WIN32
    std::_Exit(plugin_exit_code);
#else
    _exit(plugin_exit_code);
#endif
}

#if defined(__GLIBC__)
// on_exit (glibc) is told the status exit() was given.
void after_exit(int status, void*)
{
    end_for_the_plugin("called exit(" + std::to_string(status) + ")");
}
#else
void after_exit()
{
    end_for_the_plugin("called exit()");
}
#endif
void after_quick_exit()
{
    end_for_the_plugin("called quick_exit()");
}

void install_hooks()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
#if defined(__GLIBC__)
                       on_exit(after_exit, nullptr);
#else
                       std::atexit(after_exit);
#endif
                       std::at_quick_exit(after_quick_exit);
                   });
}
}  // namespace

void on_plugin_exit(plugin_exit_handler h)
{
    install_hooks();
    const std::lock_guard<std::mutex> lock(handler_lock());
    handler() = std::move(h);
}

plugin_call::plugin_call(const std::string& plugin_name, const char* call_name)
    : plugin(&plugin_name), call(call_name), outer(current)
{
    install_hooks();
    current = this;
}

plugin_call::~plugin_call()
{
    current = outer;
}
