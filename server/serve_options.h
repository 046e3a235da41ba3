#ifndef REDEZE_SERVER_SERVE_OPTIONS_H
#define REDEZE_SERVER_SERVE_OPTIONS_H

#include <string>

#include <irrTypes.h>

#include <vector>

#include "options/Coption_reader.h"
#include "options/car_entry.h"

// The autopilot name that hands a car to a connected client
// (--autopilot remote, --car remote).
constexpr const char* remote_autopilot_name = "remote";

// How the simulator serves its remote cars (--serve and its companions),
// shared by redeze-headless and the windowed program.
struct serve_options
{
    // "unix:PATH" or "tcp:HOST:PORT" (remote/remote_address.h); empty: no server.
    std::string address;
    // Longest wait for every remote car's client before the first frame, ms.
    irr::u32 serve_timeout_ms = 30000;
    // Longest a client may stay silent when a message is due, ms.
    irr::u32 client_timeout_ms = 10000;
    // The file whose first line is the token a client must give; required
    // for an address other than loopback or a Unix socket.
    std::string token_file;
    // Wall-clock pacing instead of lockstep: simulated seconds per wall
    // second (0: lockstep).
    double realtime_factor = 0;
    // Realtime: a frame whose command has not arrived zeroes the commands
    // instead of holding the latest.
    bool zero_missing = false;
    // The trace gets the command's age columns (realtime and lockstep).
    bool trace_command_age = false;
};

// The cars driven by a client (1-based): car 1 for --autopilot remote
// alone, else each --car remote of a race.
std::vector<unsigned> remote_cars_in(const std::string& autopilot, const race_command_line& race);
// --autopilot-parameters with --autopilot remote, or --car remote:..., are
// refused: a remote car takes no parameters. False with one line in error.
bool check_remote_parameters(const driving_options& driving, const race_command_line& race,
                             std::string& error);

// The --help lines of the serving options, for both programs' usage texts
// (realtime: redeze-headless's, which also serves in real time).
std::string serve_options_usage(bool realtime);

// Adds --serve, --serve-timeout, --client-timeout, --serve-token-file,
// --realtime [FACTOR], --missing-command and --trace-command-age to reader.
void add_serve_options(Coption_reader& reader, serve_options& options);
// The rules across them, once every option is read: remote_cars is the
// number of cars driven by clients. A server without remote cars, remote
// cars without a server, a bad address, a token file that cannot be read
// (or is empty), a non-local address without a token file: false with one
// line in error.
bool check_serve_options(serve_options& options, unsigned remote_cars, std::string& token,
                         std::string& error);

#endif
