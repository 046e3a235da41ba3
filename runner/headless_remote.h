#ifndef REDEZE_RUNNER_HEADLESS_REMOTE_H
#define REDEZE_RUNNER_HEADLESS_REMOTE_H

#include <memory>
#include <string>
#include <vector>

#include "runner/headless_options.h"
#include "server/Cremote_server.h"
#include "server/remote_run.h"

// The runner's server for its remote cars (server/remote_run.h): null when
// it could not be had, with the one line said on standard error and
// exit_code set (1: the address could not be bound, the track not started,
// or no client came in time; a stop signal's code when stopped while
// waiting).
std::unique_ptr<Cremote_server> serve_remote_cars(const headless_options& options, const std::string& archive,
                                                  const std::vector<unsigned>& remote_cars, unsigned cars,
                                                  bool resets, const char* program, int& exit_code);

#endif
