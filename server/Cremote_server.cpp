#include "server/Cremote_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "options/option_values.h"
#include "process/stop_request.h"
#include "remote/remote_address.h"
#include "remote/remote_shared_memory.h"
#include "remote/remote_socket.h"

using clock_type = std::chrono::steady_clock;

namespace
{
// How long a closing link waits for its client to close, ms.
const int linger_ms = 250;
// How often a wait looks at the stop request, ms.
const int stop_check_ms = 100;
// Recent observations whose sending time is kept, per car.
const std::size_t sent_ring = 4096;

double ms_between(clock_type::time_point from, clock_type::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

int ms_until(clock_type::time_point deadline)
{
    const double left = ms_between(clock_type::now(), deadline);
    return left <= 0 ? 0 : static_cast<int>(std::ceil(left));
}

std::string seconds_text(std::uint32_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", ms / 1000.0);
    return text;
}

// A goodbye's reason as the fault line quotes it: ": reason", control
// characters as '?', at most 200 bytes; "" for none.
std::string said(const std::string& body)
{
    if (body.empty())
        return "";
    std::string text = body.substr(0, 200);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    return ": " + text;
}

// Compares without leaving the position of the first difference in the
// time taken.
bool same_token(const std::string& a, const std::string& b)
{
    unsigned char differ = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size(); ++i)
        differ |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    return differ == 0;
}
}  // namespace

remote::observation_message observation_of(const frame_record& s, std::uint32_t frame, std::uint32_t frame_ms,
                                           std::uint32_t episode, std::uint32_t applied_frame,
                                           bool autopilot_on, bool car_contact)
{
    remote::observation_message m;
    m.frame = frame;
    m.time_ms = frame * frame_ms;
    m.episode = episode;
    m.flags = (autopilot_on ? remote::observation_flags::autopilot_on : 0u) |
              (car_contact ? remote::observation_flags::car_contact : 0u) |
              (s.contact ? remote::observation_flags::contact : 0u) |
              (s.last_lap_valid ? remote::observation_flags::last_lap_valid : 0u) |
              (s.timing ? remote::observation_flags::timing : 0u);
    m.applied_frame = applied_frame;
    m.laps = s.laps;
    m.lap_elapsed_ms = s.lap_elapsed_ms;
    m.contacts = s.contacts;
    m.speed = s.speed;
    m.x = s.x;
    m.z = s.z;
    m.heading_degrees = s.heading_degrees;
    m.acceleration = s.acceleration;
    m.yaw_rate = s.yaw_rate;
    m.last_lap_s = s.last_lap_s;
    m.best_lap_s = s.best_lap_s;
    m.progress_mm = s.progress_mm;
    m.lateral_mm = s.lateral_mm;
    m.distance_mm = s.distance_mm;
    m.lap_progress_mm = s.lap_progress_mm;
    m.ranges[0] = s.left;
    m.ranges[1] = s.right;
    m.ranges[2] = s.front;
    m.ranges[3] = s.top;
    return m;
}

Cremote_server::Cremote_server(const serve_options& options, std::string token_)
    : settings(options), token(std::move(token_)), buffer(remote::header_bytes + remote::observation_bytes)
{
}

Cremote_server::~Cremote_server()
{
    close_all();
    if (listener >= 0)
        close(listener);
    if (!socket_path.empty())
        unlink(socket_path.c_str());
}

bool Cremote_server::listen(std::string& error)
{
    remote_address address;
    if (!parse_remote_address(settings.address, address, error))
        return false;
    if (address.type == remote_address::kind::descriptors)
    {
        // Connected already: each descriptor is checked to be a stream
        // socket, and kept for the joins.
        for (int fd : address.fds)
        {
            int type = 0;
            socklen_t size = sizeof type;
            if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM)
            {
                error = "cannot serve on '" + settings.address + "': descriptor " + std::to_string(fd) +
                        " is not a connected stream socket";
                return false;
            }
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        given = address.fds;
        bound = address_text(address);
        return true;
    }
    listener = listen_on(address, bound, error);
    if (listener < 0)
        return false;
    if (address.type == remote_address::kind::unix_socket)
        socket_path = address.path;
    return true;
}

bool Cremote_server::accept_clients(const std::vector<remote_welcome>& welcomes)
{
    cars.clear();
    cars.resize(welcomes.size());
    std::vector<bool> taken(welcomes.size(), false);
    const auto deadline = clock_type::now() + std::chrono::milliseconds(settings.serve_timeout_ms);
    std::size_t joined = 0;
    while (joined < welcomes.size())
    {
        if (stop_requested())
        {
            stop = true;
            failure = "stopped by signal " + std::to_string(stop_requested()) + " while waiting for clients";
            return false;
        }
        const int left = ms_until(deadline);
        if (left == 0)
        {
            std::string missing;
            for (std::size_t i = 0; i < welcomes.size(); ++i)
                if (!taken[i])
                    missing += (missing.empty() ? "" : ", ") + std::to_string(welcomes[i].car);
            failure = "no client for car " + missing + " joined on " + bound + " within " +
                      seconds_text(settings.serve_timeout_ms) + " s (--serve-timeout)";
            return false;
        }
        if (!given.empty())
        {
            // Handed over connected: each joins in turn, once.
            if (next_given == given.size())
            {
                failure = "every descriptor of " + bound +
                          " was refused or closed before each remote car had its client";
                return false;
            }
            std::unique_ptr<Cremote_link> link(
                new Cremote_link(given[next_given++], remote::max_client_body_bytes));
            if (handshake(std::move(link), welcomes, taken, left))
                ++joined;
            continue;
        }
        if (!wait_for_joins(welcomes, taken, left, joined))
            return false;
    }
    pending.clear();
    if (listener >= 0)
        close(listener);
    listener = -1;
    if (!socket_path.empty())
    {
        unlink(socket_path.c_str());
        socket_path.clear();
    }
    return true;
}

bool Cremote_server::wait_for_joins(const std::vector<remote_welcome>& welcomes, std::vector<bool>& taken,
                                    int left_ms, std::size_t& joined)
{
    // One wait for the listener and every connection not joined yet.
    std::vector<pollfd> polled{{listener, POLLIN, 0}};
    int wait_ms = std::min(left_ms, stop_check_ms);
    for (const pending_join& p : pending)
    {
        polled.push_back({p.link->fd(), POLLIN, 0});
        wait_ms = std::min(wait_ms, ms_until(p.until));
    }
    if (poll(polled.data(), polled.size(), wait_ms) < 0 && errno != EINTR)
    {
        failure = std::string("cannot wait for the clients: ") + std::strerror(errno);
        return false;
    }
    // Each connection whose join has come in whole is answered; one that
    // closed, broke its stream or stayed silent past the client timeout is
    // dropped.
    std::vector<pending_join> waiting;
    for (std::size_t i = 0; i < pending.size(); ++i)
    {
        pending_join& p = pending[i];
        const bool open = polled[i + 1].revents == 0 || p.link->read_available();
        if (p.link->has_message())
        {
            if (handshake(std::move(p.link), welcomes, taken, left_ms))
                ++joined;
        }
        else if (open && clock_type::now() < p.until)
            waiting.push_back(std::move(p));
    }
    pending = std::move(waiting);
    if (polled[0].revents != 0)
    {
        std::string error;
        const int fd = accept_connection(listener, 0, error);
        if (fd < 0 && !error.empty())
        {
            failure = error;
            return false;
        }
        if (fd >= 0)
        {
            // A bounded number wait at once: past it the one that has
            // waited longest goes (a client sends its join as it connects).
            if (pending.size() == max_pending_joins)
                pending.erase(pending.begin());
            pending.push_back(
                {std::unique_ptr<Cremote_link>(new Cremote_link(fd, remote::max_client_body_bytes)),
                 clock_type::now() + std::chrono::milliseconds(settings.client_timeout_ms)});
        }
    }
    return true;
}

bool Cremote_server::handshake(std::unique_ptr<Cremote_link> link,
                               const std::vector<remote_welcome>& welcomes, std::vector<bool>& taken,
                               int left_ms)
{
    std::uint32_t type = 0;
    std::string body;
    // A connection that says nothing holds up the others no longer than the
    // client timeout, nor past the serve timeout.
    const int timeout = std::min(static_cast<int>(settings.client_timeout_ms), std::max(left_ms, 1));
    auto refuse = [&](const std::string& why)
    {
        link->send(remote::framed(remote::message_type::refuse, why), timeout);
        return false;
    };
    if (link->receive(type, body, timeout) != Cremote_link::received::message)
        return false;
    if (type != static_cast<std::uint32_t>(remote::message_type::join))
        return refuse(std::string("a ") + remote::message_type_name(type) + " message where a join was due");
    remote::join_message join;
    std::string error;
    if (!remote::decode(body, join, error))
        return refuse(error);
    if (join.version != remote::protocol_version)
        return refuse("this server speaks version " + std::to_string(remote::protocol_version) +
                      " of the protocol, not " + std::to_string(join.version));
    if (!token.empty() && !same_token(join.token, token))
        return refuse(join.token.empty() ? "this server wants a token (its operator's --serve-token-file)"
                                         : "the token is not this server's");
    std::size_t slot = welcomes.size();
    for (std::size_t i = 0; i < welcomes.size(); ++i)
        if (!taken[i] && (join.car == 0 || welcomes[i].car == join.car))
        {
            slot = i;
            break;
        }
    if (slot == welcomes.size())
        return refuse(join.car == 0
                          ? "every remote car has its client"
                          : "car " + std::to_string(join.car) + " is not a remote car waiting for a client");
    remote_welcome welcome = welcomes[slot];
    if (join.transport == "shm")
    {
        // The rings go with the welcome, over a Unix socket only.
        std::string why;
        unsigned char* memory = nullptr;
        const int memfd = remote::make_shared_memory(link->fd(), memory, why);
        if (memfd < 0)
            return refuse(why);
        welcome.transport = "shm";
        const bool sent = remote::send_with_descriptor(
            link->fd(), remote::framed(remote::message_type::welcome, welcome_json(welcome)), memfd, timeout);
        close(memfd);
        if (!sent)
        {
            munmap(memory, remote::shared_memory_bytes);
            return false;
        }
        link->use_shared_memory(memory, true);
    }
    else if (!link->send(remote::framed(remote::message_type::welcome, welcome_json(welcome)), timeout))
        return false;
    taken[slot] = true;
    car_link& car = cars[slot];
    car.link = std::move(link);
    car.welcome = welcomes[slot];
    // Shown as the console and every fault line show it: a name with a
    // line break would make the one-line error two.
    car.client = printable(join.client);
    car.sent.assign(sent_ring, clock_type::time_point());
    frame_ms = welcomes[slot].frame_ms;
    return true;
}

bool Cremote_server::restart(std::uint32_t episode_, const std::vector<std::uint32_t>& seeds)
{
    episode = episode_;
    for (std::size_t i = 0; i < cars.size(); ++i)
    {
        car_link& car = cars[i];
        car.command_frame = 0;
        car.applied_frame = 0;
        car.last_age_frames = 0;
        car.last_age_ms = 0;
        remote::restart_message m;
        m.episode = episode;
        m.seed = i < seeds.size() ? seeds[i] : 0;
        if (!car.link->send(remote::encode(m), static_cast<int>(settings.client_timeout_ms)))
        {
            fail(i, "cannot send the restart: " + car.link->error());
            return false;
        }
        car.last_arrival = clock_type::now();
    }
    episode_start = clock_type::now();
    return true;
}

Cremote_server::outcome Cremote_server::fail(std::size_t i, const std::string& why)
{
    faulty = i;
    failure = "car " + std::to_string(cars[i].welcome.car) + "'s client" +
              (cars[i].client.empty() ? "" : " '" + cars[i].client + "'") + ": " + why;
    return outcome::fault;
}

bool Cremote_server::send_observation(std::size_t i, const frame_record& state, std::uint32_t frame)
{
    car_link& car = cars[i];
    const remote::observation_message m =
        observation_of(state, frame, frame_ms, episode, car.applied_frame, car.autopilot_on, car.car_contact);
    remote::put_u32(buffer.data(), static_cast<std::uint32_t>(remote::observation_bytes));
    remote::put_u32(buffer.data() + 4, static_cast<std::uint32_t>(remote::message_type::observation));
    remote::encode_body(m, buffer.data() + remote::header_bytes);
    car.sent[frame % sent_ring] = clock_type::now();
    if (car.link->send(buffer.data(), buffer.size(), static_cast<int>(settings.client_timeout_ms)))
        return true;
    fail(i, "cannot send the observation of frame " + std::to_string(frame) + ": " + car.link->error());
    return false;
}

Cremote_server::outcome Cremote_server::exchange(const std::vector<const frame_record*>& states,
                                                 std::uint32_t frame, std::vector<command_pair>& commands)
{
    commands.assign(cars.size(), command_pair());
    return realtime() ? realtime_frame(states, frame, commands) : lockstep(states, frame, commands);
}

bool Cremote_server::take_lockstep(std::size_t i, std::uint32_t type, const std::string& body,
                                   std::uint32_t frame, outcome& result)
{
    car_link& car = cars[i];
    std::string error;
    switch (static_cast<remote::message_type>(type))
    {
    case remote::message_type::command:
    {
        remote::command_message m;
        if (!remote::decode(body, m, error))
        {
            result = fail(i, error);
            return false;
        }
        if (m.frame != frame || m.time_ms != frame * frame_ms)
        {
            result = fail(i, "a command for frame " + std::to_string(m.frame) + " (" +
                                 std::to_string(m.time_ms) + " ms) where frame " + std::to_string(frame) +
                                 " (" + std::to_string(frame * frame_ms) + " ms) was due");
            return false;
        }
        car.latest = m;
        car.command_frame = m.frame;
        car.answered = true;
        const auto now = clock_type::now();
        car.last_arrival = now;
        car.last_age_frames = 0;
        car.last_age_ms = ms_between(car.sent[frame % sent_ring], now);
        car.reply_ms.push_back(car.last_age_ms);
        return true;
    }
    case remote::message_type::reset:
        if (!car.welcome.resets)
        {
            result = fail(i, "a reset, which this run does not allow (the welcome's \"resets\" is false)");
            return false;
        }
        if (!remote::decode(body, asked, error))
        {
            result = fail(i, error);
            return false;
        }
        if (asked.frame != frame || asked.time_ms != frame * frame_ms)
        {
            result = fail(i, "a reset for frame " + std::to_string(asked.frame) + " (" +
                                 std::to_string(asked.time_ms) + " ms) where frame " + std::to_string(frame) +
                                 " (" + std::to_string(frame * frame_ms) + " ms) was due");
            return false;
        }
        faulty = i;
        result = outcome::reset;
        return false;
    case remote::message_type::goodbye:
        result =
            fail(i, "it said goodbye at frame " + std::to_string(frame) + ", before the end" + said(body));
        return false;
    default:
        result = fail(i, std::string("a ") + remote::message_type_name(type) +
                             " message where the command for frame " + std::to_string(frame) + " was due");
        return false;
    }
}

Cremote_server::outcome Cremote_server::lockstep(const std::vector<const frame_record*>& states,
                                                 std::uint32_t frame, std::vector<command_pair>& commands)
{
    // Every client gets its observation first, so that they all think at
    // once; then the replies are taken as they come.
    for (std::size_t i = 0; i < cars.size(); ++i)
    {
        cars[i].answered = false;
        if (!send_observation(i, *states[i], frame))
            return outcome::fault;
    }
    const auto deadline = clock_type::now() + std::chrono::milliseconds(settings.client_timeout_ms);
    // Links in shared memory are looked at for a while before the server
    // sleeps: a lockstep reply comes within microseconds.
    const auto spin_until = clock_type::now() + std::chrono::microseconds(remote::ring_spin_us);
    std::size_t waiting = cars.size();
    std::vector<pollfd> polled;
    std::vector<std::size_t> whose;
    std::uint32_t type = 0;
    std::string body;
    while (waiting > 0)
    {
        bool spinning = false;
        for (std::size_t i = 0; i < cars.size(); ++i)
        {
            if (cars[i].answered)
                continue;
            Cremote_link& link = *cars[i].link;
            if (link.shared() && !link.look_at_ring())
                spinning = true;
            if (link.failed())
                return fail(i, link.error());
            if (!link.has_message())
                continue;
            if (link.receive(type, body, 0) != Cremote_link::received::message)
                return fail(i, link.error());
            outcome result = outcome::commands;
            if (!take_lockstep(i, type, body, frame, result))
                return result;
            --waiting;
        }
        if (waiting == 0)
            break;
        if (spinning && clock_type::now() < spin_until)
        {
            sched_yield();
            continue;
        }
        // Sleep in poll on every link still to answer, each told so.
        polled.clear();
        whose.clear();
        bool came = false;
        for (std::size_t i = 0; i < cars.size(); ++i)
        {
            if (cars[i].answered)
                continue;
            if (cars[i].link->prepare_to_sleep())
                came = true;
            polled.push_back(pollfd{cars[i].link->fd(), POLLIN, 0});
            whose.push_back(i);
        }
        if (came)
            continue;
        if (stop_requested())
        {
            stop = true;
            return outcome::stopped;
        }
        const int left = ms_until(deadline);
        if (left == 0)
        {
            return fail(whose.front(), "no command for frame " + std::to_string(frame) + " within " +
                                           seconds_text(settings.client_timeout_ms) +
                                           " s (--client-timeout)");
        }
        const int ready = poll(polled.data(), polled.size(), std::min(left, stop_check_ms));
        if (ready < 0 && errno != EINTR)
            return fail(whose.front(), "cannot wait for its command");
        for (std::size_t p = 0; ready > 0 && p < polled.size(); ++p)
        {
            if (polled[p].revents == 0)
                continue;
            Cremote_link& link = *cars[whose[p]].link;
            if (!link.read_available() || link.has_message())
            {
                const Cremote_link::received got = link.receive(type, body, 0);
                if (got == Cremote_link::received::closed)
                    return fail(whose[p], "it closed the connection before its command for frame " +
                                              std::to_string(frame));
                if (got == Cremote_link::received::fault)
                    return fail(whose[p], link.error());
                if (got == Cremote_link::received::message)
                {
                    outcome result = outcome::commands;
                    if (!take_lockstep(whose[p], type, body, frame, result))
                        return result;
                    --waiting;
                }
            }
        }
    }
    for (std::size_t i = 0; i < cars.size(); ++i)
    {
        commands[i].steering = cars[i].latest.steering;
        commands[i].throttle = cars[i].latest.throttle;
        cars[i].applied_frame = frame;
        cars[i].age_frames.push_back(0);
        cars[i].age_ms.push_back(cars[i].last_age_ms);
    }
    return outcome::commands;
}

bool Cremote_server::take_realtime(std::size_t i, std::uint32_t type, const std::string& body,
                                   std::uint32_t frame)
{
    car_link& car = cars[i];
    std::string error;
    if (type != static_cast<std::uint32_t>(remote::message_type::command))
    {
        if (type == static_cast<std::uint32_t>(remote::message_type::goodbye))
            fail(i, "it said goodbye at frame " + std::to_string(frame) + ", before the end" + said(body));
        else
            fail(i, std::string("a ") + remote::message_type_name(type) +
                        " message where commands were due (in real time a client sends only commands)");
        return false;
    }
    remote::command_message m;
    if (!remote::decode(body, m, error))
    {
        fail(i, error);
        return false;
    }
    // Commands answer observations already sent, each a later one than the
    // command before.
    if (m.frame > frame || m.frame <= car.command_frame || m.time_ms != m.frame * frame_ms)
    {
        fail(i, "a command for frame " + std::to_string(m.frame) + " (" + std::to_string(m.time_ms) +
                    " ms) after " +
                    (car.command_frame ? "the command for frame " + std::to_string(car.command_frame)
                                       : std::string("no command")) +
                    ", with frame " + std::to_string(frame) + " the latest observed");
        return false;
    }
    const auto now = clock_type::now();
    car.reply_ms.push_back(ms_between(car.sent[m.frame % sent_ring], now));
    car.latest = m;
    car.command_frame = m.frame;
    car.last_arrival = now;
    return true;
}

bool Cremote_server::drain_commands(std::size_t i, std::uint32_t frame)
{
    Cremote_link& link = *cars[i].link;
    std::uint32_t type = 0;
    std::string body;
    for (;;)
    {
        const Cremote_link::received got = link.receive(type, body, 0);
        if (got == Cremote_link::received::message)
        {
            if (!take_realtime(i, type, body, frame))
                return false;
            continue;
        }
        if (got == Cremote_link::received::closed)
        {
            fail(i, "it closed the connection at frame " + std::to_string(frame) + ", before the end");
            return false;
        }
        if (got == Cremote_link::received::fault)
        {
            fail(i, link.error());
            return false;
        }
        return true;
    }
}

Cremote_server::outcome Cremote_server::realtime_frame(const std::vector<const frame_record*>& states,
                                                       std::uint32_t frame,
                                                       std::vector<command_pair>& commands)
{
    for (std::size_t i = 0; i < cars.size(); ++i)
        if (!send_observation(i, *states[i], frame))
            return outcome::fault;

    // Frame k starts at k frame periods of wall time (divided by the
    // factor) after the episode's restart. The wait is slept in poll, not
    // spun, and wakes for each command that arrives, so that a reply's
    // delay is measured when it lands, not when the frame starts.
    const double period_ns = frame_ms * 1e6 / settings.realtime_factor;
    const auto start = episode_start + std::chrono::nanoseconds(static_cast<long long>(period_ns * frame));
    std::vector<pollfd> polled(cars.size());
    for (;;)
    {
        for (std::size_t i = 0; i < cars.size(); ++i)
            if (!drain_commands(i, frame))
                return outcome::fault;
        const auto left =
            std::chrono::duration_cast<std::chrono::nanoseconds>(start - clock_type::now()).count();
        if (left <= 0)
            break;
        if (stop_requested())
        {
            stop = true;
            return outcome::stopped;
        }
        // A link in shared memory is told that the server sleeps, so that
        // its client's command wakes it.
        bool came = false;
        for (std::size_t i = 0; i < cars.size(); ++i)
        {
            came = cars[i].link->prepare_to_sleep() || came;
            polled[i] = pollfd{cars[i].link->fd(), POLLIN, 0};
        }
        if (came)
            continue;
        const timespec wait{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
        ppoll(polled.data(), polled.size(), &wait, nullptr);
    }
    const auto now = clock_type::now();
    lateness_ms.push_back(ms_between(start, now));

    for (std::size_t i = 0; i < cars.size(); ++i)
    {
        car_link& car = cars[i];
        if (ms_between(car.last_arrival, now) > settings.client_timeout_ms)
            return fail(i, "no command for " + seconds_text(settings.client_timeout_ms) +
                               " s (--client-timeout), at frame " + std::to_string(frame));
        const bool fresh = car.command_frame == frame;
        if (!fresh)
            ++car.missing;
        if (car.command_frame > 0 && (fresh || !settings.zero_missing))
        {
            commands[i].steering = car.latest.steering;
            commands[i].throttle = car.latest.throttle;
            car.applied_frame = car.command_frame;
        }
        else
            car.applied_frame = 0;
        if (car.command_frame > 0)
        {
            car.last_age_frames = frame - car.command_frame;
            car.last_age_ms = ms_between(car.sent[car.command_frame % sent_ring], now);
            car.age_frames.push_back(car.last_age_frames);
            car.age_ms.push_back(car.last_age_ms);
        }
    }
    return outcome::commands;
}

Cremote_server::outcome Cremote_server::end(const std::vector<const frame_record*>& states,
                                            std::uint32_t frame, const std::vector<std::string>& ends)
{
    const int timeout = static_cast<int>(settings.client_timeout_ms);
    outcome result = outcome::commands;
    for (std::size_t i = 0; i < cars.size(); ++i)
    {
        car_link& car = cars[i];
        if (!car.link)
            continue;
        remote::end_message m;
        m.has_observation = i < states.size() && states[i];
        if (m.has_observation)
            m.last = observation_of(*states[i], frame, frame_ms, episode, car.applied_frame, car.autopilot_on,
                                    car.car_contact);
        m.json = i < ends.size() ? ends[i] : "{}";
        if (!car.link->send(remote::encode(m), timeout))
            continue;
        if (!car.welcome.resets || stop)
            continue;
        // The client chooses: another episode, or goodbye.
        std::uint32_t type = 0;
        std::string body;
        for (;;)
        {
            const auto got = car.link->receive(type, body, std::min(timeout, stop_check_ms));
            if (got == Cremote_link::received::timeout && !stop_requested() &&
                ms_between(car.last_arrival, clock_type::now()) < settings.client_timeout_ms)
                continue;
            // A command that was on its way when the end went out is
            // dropped.
            if (got == Cremote_link::received::message &&
                type == static_cast<std::uint32_t>(remote::message_type::command))
                continue;
            if (got == Cremote_link::received::message &&
                type == static_cast<std::uint32_t>(remote::message_type::reset))
            {
                // It answers the end's observation: a late or repeated one
                // is not taken.
                std::string error;
                if (remote::decode(body, asked, error) && asked.frame == frame &&
                    asked.time_ms == frame * frame_ms)
                {
                    faulty = i;
                    result = outcome::reset;
                }
            }
            break;
        }
    }
    if (result != outcome::reset)
        close_all();
    return result;
}

void Cremote_server::close_all()
{
    // Every client hears goodbye first; then each link lingers for its
    // client to close.
    for (car_link& car : cars)
        if (car.link)
            car.link->send(remote::framed(remote::message_type::goodbye, ""), 100);
    for (car_link& car : cars)
        if (car.link)
        {
            car.link->linger(linger_ms);
            car.link.reset();
        }
}

std::string Cremote_server::results_json(std::size_t i) const
{
    const car_link& car = cars[i];
    char factor[32];
    std::snprintf(factor, sizeof factor, "%g", settings.realtime_factor);
    std::string json = std::string("{\"mode\": \"") + (realtime() ? "realtime" : "lockstep") + "\"";
    if (realtime())
        json += std::string(", \"realtime_factor\": ") + factor + ", \"missing_command\": \"" +
                (settings.zero_missing ? "zero" : "hold") + "\"";
    json += ", \"client\": " + remote::json_quoted(car.client) +
            ", \"reply_ms\": " + figures_json(figures_of(car.reply_ms), 3) +
            ", \"command_age_frames\": " + figures_json(figures_of(car.age_frames), 2) +
            ", \"command_age_ms\": " + figures_json(figures_of(car.age_ms), 3) +
            ", \"missing_commands\": " + std::to_string(car.missing);
    if (realtime())
        json += ", \"frame_start_jitter_ms\": " + figures_json(figures_of(lateness_ms), 3);
    return json + "}";
}

std::string Cremote_server::summary_line(std::size_t i) const
{
    const car_link& car = cars[i];
    const auto ms = [](const char* what, const sample_figures& f)
    {
        char text[160];
        std::snprintf(text, sizeof text, "%s %.3f ms mean, %.3f ms p99, %.3f ms worst", what, f.mean, f.p99,
                      f.worst);
        return std::string(text);
    };
    char factor[32];
    std::snprintf(factor, sizeof factor, "%g", settings.realtime_factor);
    std::string line = "remote: car " + std::to_string(car.welcome.car) +
                       (car.client.empty() ? std::string() : " (" + car.client + ")") + ": " +
                       (realtime() ? std::string("real time x") + factor : std::string("lockstep")) + ", " +
                       ms("reply", figures_of(car.reply_ms));
    if (realtime())
    {
        const sample_figures age = figures_of(car.age_frames);
        char frames[96];
        std::snprintf(frames, sizeof frames, "; command age %.2f frames mean, %.0f worst, ", age.mean,
                      age.worst);
        line += frames + ms("", figures_of(car.age_ms)).substr(1) + "; " + std::to_string(car.missing) +
                " missing commands; " + ms("frame start jitter", figures_of(lateness_ms));
    }
    return line;
}
