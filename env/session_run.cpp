#include "env/session_run.h"

#include <optional>

#include "session/Csession.h"

std::string run_session(Csession& session, const run_limits& limits,
                        const std::function<void(const frame_record&)>& each_frame)
{
    const irr::u32 frame_ms = session.options().frame_ms;
    bool step_failed = false;
    std::optional<run_end> end;
    while (!(end = run_rule(session.state(), limits, frame_ms, step_failed)))
    {
        step_failed = !session.step();
        if (each_frame && !step_failed)
            each_frame(session.state());
    }
    switch (*end)
    {
    case run_end::completed:
        return limits.laps > 0 && session.state().laps >= limits.laps ? "laps" : "time";
    case run_end::time:
        return "time";
    case run_end::contact:
        return "contact";
    case run_end::lap_timeout:
        return "lap_timeout";
    default:
        return "error";
    }
}
