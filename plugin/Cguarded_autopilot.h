#ifndef REDEZE_PLUGIN_CGUARDED_AUTOPILOT_H
#define REDEZE_PLUGIN_CGUARDED_AUTOPILOT_H

#include <string>
#include <vector>

#include "plugin/plugin_autopilot.h"
#include "sim/Cautopilot.h"

// Stands between the simulator and a plug-in's autopilot: an exception that
// escapes the plug-in's compute is caught here, recorded in failure, and the
// frame gets zero commands; the caller ends the run when failure is set. The
// simulator's own code throws nothing, so nothing else needs this. Each call
// is marked as a plug-in's (plugin/plugin_exit.h), so that an exit() in it
// ends the process as failed.
class Cguarded_autopilot final : public Cautopilot
{
public:
    // plugin: where the autopilot came from, for the message.
    Cguarded_autopilot(Cautopilot* inner, const std::string& plugin, plugin_state_hooks state = {});

    void compute(autopilot_input input, irr::f32* output) override;

    // The plug-in's own state through its hooks (sim/autopilot_plugin.h):
    // save leaves bytes empty without hooks; both return false with error
    // set when the plug-in threw, refused or answered inconsistently.
    bool save(std::vector<unsigned char>& bytes, std::string& error);
    bool restore(const std::vector<unsigned char>& bytes, std::string& error);
    bool has_state_hooks() const { return state.save && state.restore; }

    Cautopilot* inner;  // not owned: plug-in autopilots live until the process ends
    std::string plugin;
    plugin_state_hooks state;
    // Empty while all is well; else one line: "autopilot 'lib.so' threw an
    // exception in compute: what" (or "in its restart call").
    std::string failure;
};

#endif
