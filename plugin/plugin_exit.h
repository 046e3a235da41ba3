#ifndef REDEZE_PLUGIN_PLUGIN_EXIT_H
#define REDEZE_PLUGIN_PLUGIN_EXIT_H

#include <functional>
#include <string>

// A plug-in that calls exit() or quick_exit() in the simulator's process
// (in its compute, its factory, a static constructor of its library, a
// state hook) would end the process with the plug-in's code, 0 often: a
// run that failed would read as a success, with no results and the files'
// last lines lost, and exit(3) as the runner's wall contact. Every call
// into a plug-in is marked (plugin_call); while one is under way, exit()
// and quick_exit() run the handler the program gave (on_plugin_exit: its
// files written out, its results with "end": "error"), then end the process
// with plugin_exit_code, whatever the plug-in asked. An exit that no
// plug-in's call makes (the program's own end) is left alone.
//
// A plug-in that ends the process otherwise (_exit(), a crash, a signal)
// cannot be stopped in the process: --isolate runs plug-ins in a process
// of their own.

// The exit code of a process a plug-in tried to end: 1, the runner's code
// of a failed run (never 0, and never 3, its wall contact).
constexpr int plugin_exit_code = 1;

// What the handler is told: the plug-in, the call it was in and what it
// did, as one line ("autopilot 'lib.so' called exit(0) in compute").
using plugin_exit_handler = std::function<void(const std::string& what)>;

// The program's handler (replacing any earlier one; an empty one for none).
// The process's exit hooks are installed with the first handler or call.
void on_plugin_exit(plugin_exit_handler handler);

// Marks a call into a plug-in for as long as it lives: plugin names the
// library, call what is called ("compute", "its factory").
struct plugin_call
{
    plugin_call(const std::string& plugin, const char* call);
    ~plugin_call();
    plugin_call(const plugin_call&) = delete;
    plugin_call& operator=(const plugin_call&) = delete;

    const std::string* plugin;
    const char* call;
    const plugin_call* outer;
};

#endif
