#ifndef REDEZE_PLUGIN_CGUARDED_AUTOPILOT_H
#define REDEZE_PLUGIN_CGUARDED_AUTOPILOT_H

#include <memory>
#include <string>
#include <vector>

#include "plugin/Cisolated_autopilot.h"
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
    // The plug-in in a process of its own (--isolate): what ends that
    // process becomes failure, as a throw does here; no state hooks.
    Cguarded_autopilot(std::unique_ptr<Cisolated_autopilot> isolated, const std::string& plugin);

    void compute(autopilot_input input, irr::f32* output) override;

    // The plug-in's own state through its hooks (sim/autopilot_plugin.h):
    // save leaves bytes empty without hooks; both return false with error
    // set when the plug-in threw, refused or answered inconsistently.
    bool save(std::vector<unsigned char>& bytes, std::string& error);
    bool restore(const std::vector<unsigned char>& bytes, std::string& error);
    bool has_state_hooks() const { return state.save && state.restore; }

    // The failure of output that is not a number, with refuse_non_finite.
    void refuse_what_is_not_a_number(const autopilot_input& input, irr::f32* output);

    Cautopilot* inner;  // not owned: plug-in autopilots live until the process ends
    std::unique_ptr<Cisolated_autopilot> isolated;  // owned: ends its host when it goes
    std::string plugin;
    plugin_state_hooks state;
    // Empty while all is well; else one line: "autopilot 'lib.so' threw an
    // exception in compute: what" (or "in its restart call").
    std::string failure;
    // Output that is not a pair of finite numbers is a failure too, the
    // frame given zeros: for a caller whose frame takes the commands as they
    // come (the windowed program's variable step). A session's frame step
    // judges them itself (car/car_step.h).
    bool refuse_non_finite = false;
};

#endif
