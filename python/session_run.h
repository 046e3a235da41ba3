#ifndef REDEZE_PYTHON_SESSION_RUN_H
#define REDEZE_PYTHON_SESSION_RUN_H

#include <string>

#include <irrTypes.h>

class Csession;

// When a run of whole frames stops; 0 turns a limit off. At least one of
// laps, seconds and lap_timeout_s must be on, or the run never stops.
struct run_limits
{
    irr::u32 laps = 0;         // completed laps
    double seconds = 0;        // simulated seconds: the run makes no frame past this time
    double lap_timeout_s = 0;  // s: stop when the current lap has taken longer
    bool stop_on_contact = false;
};

// Steps a started session until a limit is reached. Returns how the run
// ended: "laps", "time", "lap_timeout", "contact", or "error" with the
// session's error() saying why.
std::string run_session(Csession& session, const run_limits& limits);

#endif
