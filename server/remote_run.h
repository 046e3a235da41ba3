#ifndef REDEZE_SERVER_REMOTE_RUN_H
#define REDEZE_SERVER_REMOTE_RUN_H

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <irrTypes.h>

#include "judge/frame_record.h"
#include "judge/run_rule.h"
#include "options/option_values.h"
#include "server/Cremote_server.h"
#include "server/serve_options.h"

// What both programs do to serve a run's remote cars (--serve with
// --autopilot remote or --car remote): the server bound, and every remote
// car's client joined and welcomed, before any car's file is opened.

// The run whose remote cars are served.
struct remote_run
{
    const driving_options* driving = nullptr;  // the track, seed, variation, autopilots
    std::string archive;                       // as the program resolved it
    irr::u32 frame_ms = 16;
    run_limits limits;
    serve_options serve;
    std::string token;                  // "" when no token is asked
    std::vector<unsigned> remote_cars;  // 1-based car numbers
    unsigned cars = 1;                  // cars in the run
    bool resets = false;                // one car alone, in lockstep: the client may start episodes
};

// The server with every client joined, the console told where it waits
// and who drives; null with error set (the address could not be bound, the
// track not started, no client in time), stopped set when a stop signal
// came while it waited.
std::unique_ptr<Cremote_server> serve_remote_cars(const remote_run& run, std::ostream& console,
                                                  std::string& error, bool& stopped);

// The JSON of an end message for a car: its run's end, the line that says
// why, its laps, and whether a reset may follow.
std::string remote_end_json(run_end end, const std::string& reason, unsigned car, const frame_record& state,
                            unsigned valid_laps, bool resets);

#endif
