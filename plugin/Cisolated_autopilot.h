#ifndef REDEZE_PLUGIN_CISOLATED_AUTOPILOT_H
#define REDEZE_PLUGIN_CISOLATED_AUTOPILOT_H

#include <memory>
#include <string>

#include <irrTypes.h>

#include "process/Cchild_process.h"
#include "sim/Cautopilot.h"

class Cremote_link;

// A plug-in's autopilot in a process of its own (--isolate): the host
// program (redeze-plugin-host --isolated) loads the library and makes the
// autopilot there, and each call is carried over the remote protocol
// (docs/remote/protocol.md) through a socket pair (and, unless told not to,
// the protocol's shared-memory rings over it), this side playing the
// simulator's part for one client: the join and the welcome, a restart for
// each restart call, and for each ordinary call the observation of the
// next frame and its command. The host gives the plug-in exactly the calls
// it would get in this process, and its commands come back as its float
// bits, NaN included (the frame step judges them, car/car_step.h): the same
// run writes the same bytes either way.
//
// What kills a plug-in's own process cannot touch ours: a crash, an abort,
// an exit(), a fork (the host forbids itself new processes) or a call that
// takes longer than the frame timeout (the host is then killed) sets
// failure to one line saying what, at which call and frame; the call gets
// zero commands and every later call is refused. A plug-in in its own
// process has no state hooks: a snapshot holds none of its memory.
class Cisolated_autopilot final : public Cautopilot
{
public:
    struct options
    {
        std::string host;             // the host program (redeze-plugin-host)
        std::string plugin;           // the library, as the session names it
        std::string parameters;       // for its parameters factory; "" for the plain one
        irr::u32 frame_ms = 16;       // the session's frame period, for the welcome
        irr::u32 seed = 1;            // the session's seed, for the welcome
        double frame_timeout_s = 10;  // the longest a call (or the start) may take, wall s
        // The messages through the protocol's shared-memory rings (both
        // sides poll a ring for a moment before they sleep: a round trip of
        // microseconds, not two wake-ups), else on the socket alone.
        bool shared_memory = true;
    };

    // Starts the host and waits (at most the frame timeout) for its join:
    // the library loaded and the autopilot made there. Null with one line in
    // error when that fails: the host's own line (the library missing, the
    // factory refused or threw), how its process ended, or the timeout.
    static std::unique_ptr<Cisolated_autopilot> start(const options& options, std::string& error);
    // Ends the host: a goodbye, then its end (SIGKILL to its pid when it
    // does not go within a moment).
    ~Cisolated_autopilot();
    Cisolated_autopilot(const Cisolated_autopilot&) = delete;
    Cisolated_autopilot& operator=(const Cisolated_autopilot&) = delete;

    void compute(autopilot_input input, irr::f32* output) override;

    // Empty while all is well; else one line: "autopilot 'lib.so' in its own
    // process was killed by signal 6 (Aborted) in compute at frame 10".
    const std::string& failure() const { return failed; }

    // The path of redeze-plugin-host beside the program that runs (this
    // process's executable), or $REDEZE_PLUGIN_HOST when set.
    static std::string host_beside_program();

private:
    explicit Cisolated_autopilot(const options& options);
    // The host's end as a line: its own last line, else how its process
    // ended; during call (the call's name) at frame.
    void fail_ended(const char* call, const std::string& at);

    options settings;
    Cchild_process host;
    std::unique_ptr<Cremote_link> link;
    irr::u32 frame = 0;    // the latest observation's, since the latest restart
    irr::u32 episode = 0;  // restarts sent
    std::string failed;
};

#endif
