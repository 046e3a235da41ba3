#ifndef REDEZE_RUNNER_HEADLESS_REMOTE_H
#define REDEZE_RUNNER_HEADLESS_REMOTE_H

#include <memory>
#include <string>
#include <vector>

#include "runner/headless_options.h"
#include "server/Cremote_server.h"

// The runner's server for its remote cars (--serve, --autopilot remote,
// --car remote): bound, and every remote car's client joined and welcomed,
// before any car's file is opened. remote_cars: the cars' numbers (1-based)
// of a run of `cars` cars; resets: the client may ask for new episodes (one
// car alone, in lockstep). Null when it could not be done, with the one
// line said on standard error and exit_code set (1: the address could not
// be bound, the track not started, or no client came in time; a stop
// signal's code when stopped while waiting).
std::unique_ptr<Cremote_server> serve_remote_cars(const headless_options& options, const std::string& archive,
                                                  const std::vector<unsigned>& remote_cars, unsigned cars,
                                                  bool resets, const char* program, int& exit_code);

// The JSON of an end message for a car: its run's end, the line that says
// why, its laps, and whether a reset may follow.
std::string remote_end_json(run_end end, const std::string& reason, unsigned car, const frame_record& state,
                            unsigned valid_laps, bool resets);

#endif
