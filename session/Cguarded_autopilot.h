#ifndef REDEZE_SESSION_CGUARDED_AUTOPILOT_H
#define REDEZE_SESSION_CGUARDED_AUTOPILOT_H

#include <string>

#include "sim/Cautopilot.h"

// Stands between the simulator and a plug-in's autopilot: an exception that
// escapes the plug-in's compute is caught here, recorded in failure, and the
// frame gets zero commands; the caller ends the run when failure is set. The
// simulator's own code throws nothing, so nothing else needs this.
class Cguarded_autopilot final : public Cautopilot
{
public:
    // plugin: where the autopilot came from, for the message.
    Cguarded_autopilot(Cautopilot* inner, const std::string& plugin);

    void compute(autopilot_input input, irr::f32* output) override;

    Cautopilot* inner;  // not owned: plug-in autopilots live until the process ends
    std::string plugin;
    // Empty while all is well; else one line: "autopilot 'lib.so' threw: what".
    std::string failure;
};

#endif
