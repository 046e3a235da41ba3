#ifndef REDEZE_SESSION_NULL_APPLICATION_H
#define REDEZE_SESSION_NULL_APPLICATION_H

#include <string>

#include "app/Capp_options.h"

class Capp;

// The application without a window: the set-up every caller that steps a
// Capp itself shares (the session, and the tests that reach into a Capp).

// Options for a Capp on the engine's null driver with the archive given,
// engine log lines from warnings up (standard output carries the lap lines).
Capp_options null_application_options(const std::string& archive);

// Stops the engine's clock at time 0 after a successful init(): from then on
// time moves only when the caller sets it (ITimer::setTime) before a frame.
void stop_engine_clock(Capp& app);

#endif
