#ifndef REDEZE_SERVER_CREMOTE_SERVER_H
#define REDEZE_SERVER_CREMOTE_SERVER_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "judge/frame_record.h"
#include "remote/Cremote_link.h"
#include "remote/remote_message.h"
#include "remote/remote_welcome.h"
#include "server/command_age.h"
#include "server/serve_options.h"

// The simulator's end of the remote protocol (docs/remote/protocol.md): it
// listens on the --serve address, takes one client per remote car, and in
// each frame hands every remote car's client its observation and brings
// back its commands, in lockstep (the frame waits for every reply) or in
// real time (the frame starts on the wall clock and takes the latest
// command that has arrived). The run itself (sessions, a race, their files
// and the run rule) stays with the caller; the server only carries the
// messages and measures what the link costs.
//
// A client that breaks the protocol (garbage, an oversized message, a
// wrong frame, silence past the client timeout, a goodbye before the end)
// is a fault of its car: exchange() says which car and why in one line,
// and the caller ends that car's run. Nothing a client sends can end the
// process or make it wait longer than the client timeout.
class Cremote_server
{
public:
    // token: what a client's join must carry ("" when none is asked).
    Cremote_server(const serve_options& options, std::string token);
    ~Cremote_server();
    Cremote_server(const Cremote_server&) = delete;
    Cremote_server& operator=(const Cremote_server&) = delete;

    // Binds the address; false with one line in error (in use, a missing
    // folder, a path too long), before anything else is done.
    bool listen(std::string& error);
    // The address bound, a TCP port 0 replaced by the system's choice.
    const std::string& address() const { return bound; }

    // Waits for one client per remote car (welcomes[i] is remote car i's
    // welcome, its car number the race's) within the serve timeout; joins
    // that are refused (another version, a wrong token, a taken car) are
    // answered and the wait goes on. False with error() on the timeout;
    // false with stopped() on a stop request. The listening socket is
    // closed once every car has its client.
    bool accept_clients(const std::vector<remote_welcome>& welcomes);

    // An episode begins (start or reset): each client gets a restart.
    bool restart(std::uint32_t episode, const std::vector<std::uint32_t>& seeds);

    enum class outcome
    {
        commands,  // every remote car has its commands for the frame
        fault,     // a client broke the protocol: fault_car(), error()
        reset,     // the (only) client asked for a new episode: reset_request()
        stopped,   // a stop signal arrived while waiting
    };
    struct command_pair
    {
        float steering = 0.f;
        float throttle = 0.f;
    };
    // Frame `frame` (>= 1, at frame * frame_ms) for every remote car:
    // states[i] is what remote car i's previous frame left; commands[i]
    // receives what to drive frame `frame` with.
    outcome exchange(const std::vector<const frame_record*>& states, std::uint32_t frame,
                     std::vector<command_pair>& commands);

    // Whether remote car i's commands are applied (the window's F4 stops
    // the autopilot): bit 0 of its observations' flags from now on.
    void set_autopilot_on(std::size_t i, bool on) { cars[i].autopilot_on = on; }
    // Whether remote car i is in a contact with another car of a race: bit
    // 4 of its observations' flags from now on.
    void set_car_contact(std::size_t i, bool contact) { cars[i].car_contact = contact; }

    // The run (or episode) is over: every client still connected gets an
    // end with the state its car's last frame left (states[i], the next
    // frame's number `frame`) and its car's JSON (ends[i]). With resets allowed the client
    // may answer with a reset (outcome reset) or a goodbye; else, and
    // after a goodbye, each client is told goodbye and closed.
    outcome end(const std::vector<const frame_record*>& states, std::uint32_t frame,
                const std::vector<std::string>& ends);
    // Closes every client with a goodbye.
    void close_all();

    std::size_t fault_car() const { return faulty; }
    const std::string& error() const { return failure; }
    bool stopped() const { return stop; }
    const remote::reset_message& reset_request() const { return asked; }
    // The client's name from its join ("" when it gave none).
    const std::string& client_name(std::size_t i) const { return cars[i].client; }
    // The latest frame's command age for remote car i: frames since the
    // observation it answered, and wall ms from that observation's sending
    // to the frame's start (lockstep: the reply's delay).
    std::uint32_t age_frames(std::size_t i) const { return cars[i].last_age_frames; }
    double age_ms(std::size_t i) const { return cars[i].last_age_ms; }
    // The "remote" object of remote car i's results: the mode, the client,
    // the replies' delays, the commands' ages, missing commands and (in
    // real time) the frames' start jitter; wall-clock figures.
    std::string results_json(std::size_t i) const;
    // The console's line of the same, after a run's summary: "remote: car 1
    // (NAME): lockstep, reply 0.028 ms mean, 0.054 ms p99, 0.189 ms worst"
    // and, in real time, the commands' age, the missing commands and the
    // frames' start jitter.
    std::string summary_line(std::size_t i) const;
    // The frames' start lateness in real time, ms.
    sample_figures jitter() const { return figures_of(lateness_ms); }
    bool realtime() const { return settings.realtime_factor > 0; }

private:
    struct car_link
    {
        std::unique_ptr<Cremote_link> link;
        remote_welcome welcome;
        std::string client;
        // When each recent observation went out (by frame, a ring).
        std::vector<std::chrono::steady_clock::time_point> sent;
        std::chrono::steady_clock::time_point last_arrival;
        std::uint32_t command_frame = 0;  // the latest command's frame (0: none yet)
        remote::command_message latest;
        std::uint32_t applied_frame = 0;
        std::uint32_t last_age_frames = 0;
        double last_age_ms = 0;
        std::vector<double> reply_ms, age_frames, age_ms;
        std::size_t missing = 0;
        bool answered = false;  // lockstep: this frame's command is in
        bool autopilot_on = true;
        bool car_contact = false;
    };

    // One connection's join, waited for at most left_ms (the serve
    // timeout's rest) and the client timeout.
    bool handshake(std::unique_ptr<Cremote_link> link, const std::vector<remote_welcome>& welcomes,
                   std::vector<bool>& taken, int left_ms);
    // One wait of at most left_ms on the listener and on every connection
    // that has not joined: the joins that came are answered (joined counts
    // the welcomed), a new connection waits with the others. Connections
    // are waited on together, each for the client timeout from its coming,
    // so that one that says nothing holds up no other; false with the
    // failure set when the listener fails.
    bool wait_for_joins(const std::vector<remote_welcome>& welcomes, std::vector<bool>& taken, int left_ms,
                        std::size_t& joined);
    bool send_observation(std::size_t i, const frame_record& state, std::uint32_t frame);
    outcome lockstep(const std::vector<const frame_record*>& states, std::uint32_t frame,
                     std::vector<command_pair>& commands);
    outcome realtime_frame(const std::vector<const frame_record*>& states, std::uint32_t frame,
                           std::vector<command_pair>& commands);
    // A message from car i in lockstep; false with the fault set.
    bool take_lockstep(std::size_t i, std::uint32_t type, const std::string& body, std::uint32_t frame,
                       outcome& result);
    bool take_realtime(std::size_t i, std::uint32_t type, const std::string& body, std::uint32_t frame);
    // Every command car i has sent so far, without waiting; false with the
    // fault set.
    bool drain_commands(std::size_t i, std::uint32_t frame);
    outcome fail(std::size_t i, const std::string& why);

    serve_options settings;
    std::string token;
    std::string bound;
    std::string socket_path;  // the Unix socket file to remove, "" for none
    int listener = -1;
    // Connections to the listener that have not sent their join yet, each
    // until its client timeout; at most max_pending_joins at once.
    struct pending_join
    {
        std::unique_ptr<Cremote_link> link;
        std::chrono::steady_clock::time_point until;
    };
    static constexpr std::size_t max_pending_joins = 64;
    std::vector<pending_join> pending;
    // fd:N,...: the connected sockets handed over, and the next to join.
    std::vector<int> given;
    std::size_t next_given = 0;
    std::vector<car_link> cars;
    std::uint32_t episode = 0;
    std::uint32_t frame_ms = 16;
    std::chrono::steady_clock::time_point episode_start;
    std::vector<double> lateness_ms;
    std::vector<unsigned char> buffer;
    std::size_t faulty = 0;
    std::string failure;
    bool stop = false;
    remote::reset_message asked;
};

// The observation of frame `frame` from the state the previous frame left.
remote::observation_message observation_of(const frame_record& state, std::uint32_t frame,
                                           std::uint32_t frame_ms, std::uint32_t episode,
                                           std::uint32_t applied_frame, bool autopilot_on = true,
                                           bool car_contact = false);

#endif
