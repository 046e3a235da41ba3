#ifndef REDEZE_ENV_SESSION_RUN_H
#define REDEZE_ENV_SESSION_RUN_H

#include <functional>
#include <string>

#include "judge/frame_record.h"
#include "judge/run_rule.h"

class Csession;

// Steps a started session until the run rule (judge/run_rule.h) ends it;
// at least one limit must be on, or the run never stops. Returns how the
// run ended, as Session.run says it: "laps" (the laps were done), "time" (the
// simulated time ran out, with or without a lap target), "lap_timeout",
// "contact", or "error" with the session's error() saying why. each_frame,
// when given, is called with every frame's record after its step.
std::string run_session(Csession& session, const run_limits& limits,
                        const std::function<void(const frame_record&)>& each_frame = {});

#endif
