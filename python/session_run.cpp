#include "python/session_run.h"

#include "session/Csession.h"

std::string run_session(Csession& session, const run_limits& limits)
{
    const irr::u32 frame_ms = session.options().frame_ms;
    const double limit_ms = limits.seconds * 1000.0;
    const double timeout_ms = limits.lap_timeout_s * 1000.0;
    for (;;)
    {
        const session_state& s = session.state();
        if (limits.laps > 0 && s.laps >= limits.laps)
            return "laps";
        if (limits.stop_on_contact && s.contact)
            return "contact";
        if (limits.lap_timeout_s > 0 && s.lap_elapsed_ms > timeout_ms)
            return "lap_timeout";
        if (limits.seconds > 0 && static_cast<double>(s.time_ms) + frame_ms > limit_ms)
            return "time";
        if (!session.step())
            return "error";
    }
}
