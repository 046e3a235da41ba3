#include "plugin/Cisolated_autopilot.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <sys/mman.h>
#include <unistd.h>

#include "process/no_new_processes.h"
#include "remote/Cremote_link.h"
#include "remote/remote_message.h"
#include "remote/remote_shared_memory.h"
#include "remote/remote_welcome.h"

namespace
{
// What the host says on its standard error starts so (host/plugin_host_main.cpp).
const char* const host_prefix = "redeze-plugin-host: ";

using clock_type = std::chrono::steady_clock;

int timeout_ms_of(double seconds)
{
    return static_cast<int>(std::ceil(seconds * 1000));
}

// The next message within the deadline, waiting again after a signal (the
// caller's stop request is seen between frames).
Cremote_link::received receive_until(Cremote_link& link, std::uint32_t& type, std::string& body,
                                     clock_type::time_point deadline)
{
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
        const Cremote_link::received got =
            link.receive(type, body, static_cast<int>(std::max<long long>(0, left.count())));
        if (got != Cremote_link::received::interrupted)
            return got;
    }
}

// A command's body read as it came: a NaN is the frame step's to judge.
bool read_command(const std::string& body, std::uint32_t& frame, std::uint32_t& time_ms, float& steering,
                  float& throttle)
{
    if (body.size() != remote::command_bytes)
        return false;
    const auto* b = reinterpret_cast<const unsigned char*>(body.data());
    frame = remote::get_u32(b);
    time_ms = remote::get_u32(b + 4);
    steering = remote::get_f32(b + 8);
    throttle = remote::get_f32(b + 12);
    return true;
}
}  // namespace

Cisolated_autopilot::Cisolated_autopilot(const options& options) : settings(options) {}

Cisolated_autopilot::~Cisolated_autopilot()
{
    if (link && host.running())
    {
        link->send(remote::framed(remote::message_type::goodbye, ""), 100);
        link.reset();
        host.wait(200);
    }
    host.kill();
    host.read_errors(host_prefix);
}

std::string Cisolated_autopilot::host_beside_program()
{
    if (const char* given = std::getenv("REDEZE_PLUGIN_HOST"))
        if (*given)
            return given;
    std::error_code none;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", none);
    return (none ? std::filesystem::path() : self.parent_path() / "redeze-plugin-host").string();
}

std::unique_ptr<Cisolated_autopilot> Cisolated_autopilot::start(const options& options, std::string& error)
{
    std::unique_ptr<Cisolated_autopilot> a(new Cisolated_autopilot(options));
    const std::string who = "autopilot '" + options.plugin + "' in its own process";
    std::vector<std::string> argv = {options.host, options.plugin, "--isolated", "--name", options.plugin};
    if (options.shared_memory)
        argv.push_back("--shared-memory");
    if (!options.parameters.empty())
    {
        argv.push_back("--parameters");
        argv.push_back(options.parameters);
    }
    argv.push_back("--fd");
    argv.push_back("3");
    std::error_code none;
    if (options.host.empty() || !std::filesystem::is_regular_file(options.host, none))
    {
        error = who + ": its host program '" + options.host + "' is missing";
        return nullptr;
    }
    if (!a->host.start(argv, error))
    {
        error = who + ": " + error;
        return nullptr;
    }
    a->link.reset(new Cremote_link(a->host.take_socket(), remote::max_client_body_bytes));

    // Its join: the library loaded and its autopilot made there.
    const auto deadline =
        clock_type::now() + std::chrono::milliseconds(timeout_ms_of(options.frame_timeout_s));
    std::uint32_t type = 0;
    std::string body;
    const Cremote_link::received got = receive_until(*a->link, type, body, deadline);
    if (got == Cremote_link::received::timeout)
    {
        a->host.kill();
        error = who + " took longer than the " + std::to_string(options.frame_timeout_s).substr(0, 6) +
                " s of its frame timeout to load its library and make its autopilot; the process was killed";
        return nullptr;
    }
    if (got != Cremote_link::received::message ||
        type != static_cast<std::uint32_t>(remote::message_type::join))
    {
        a->host.wait(2000);
        a->host.read_errors(host_prefix);
        if (!a->host.last_line().empty())
            error = a->host.last_line();
        else
        {
            a->host.kill();
            error = who + " " + a->host.how_it_ended() + " before it was ready";
        }
        return nullptr;
    }
    remote::join_message join;
    std::string why;
    if (!remote::decode(body, join, why))
    {
        error = who + ": its host's join is not one (" + why + ")";
        return nullptr;
    }
    remote_welcome welcome;
    welcome.remote_cars = {1};
    welcome.frame_ms = options.frame_ms;
    welcome.seed = options.seed;
    welcome.client_timeout_ms = static_cast<std::uint32_t>(timeout_ms_of(options.frame_timeout_s));
    welcome.observation_bytes = static_cast<std::uint32_t>(remote::observation_bytes);
    welcome.sensors_offset = static_cast<std::uint32_t>(remote::car_block_bytes);
    welcome.sensors = model_rangefinders();
    const int timeout = timeout_ms_of(options.frame_timeout_s);
    if (join.transport == "shm")
    {
        // The rings go with the welcome; from then on the socket carries
        // only wake-ups.
        unsigned char* memory = nullptr;
        const int memfd = remote::make_shared_memory(a->link->fd(), memory, why);
        if (memfd < 0)
        {
            error = who + ": " + why;
            return nullptr;
        }
        welcome.transport = "shm";
        const bool sent = remote::send_with_descriptor(
            a->link->fd(), remote::framed(remote::message_type::welcome, welcome_json(welcome)), memfd,
            timeout);
        close(memfd);
        if (!sent)
        {
            munmap(memory, remote::shared_memory_bytes);
            error = who + ": cannot send its welcome";
            return nullptr;
        }
        a->link->use_shared_memory(memory, true);
    }
    else if (!a->link->send(remote::framed(remote::message_type::welcome, welcome_json(welcome)), timeout))
    {
        error = who + ": cannot send its welcome: " + a->link->error();
        return nullptr;
    }
    return a;
}

void Cisolated_autopilot::fail_ended(const char* call, const std::string& at)
{
    host.wait(2000);
    host.kill();
    host.read_errors(host_prefix);
    const std::string who = "autopilot '" + settings.plugin + "' in its own process";
    if (host.signal_number() != 0 && host.signal_number() == new_process_signal())
        failed = who + " started a new process (a fork) in " + call + at +
                 ", which a plug-in in a process of its own may not: the process was killed";
    else if (!host.last_line().empty())
        failed = host.last_line() + (at.empty() ? "" : " (" + at.substr(1) + ")");
    else
        failed = who + " " + host.how_it_ended() + " in " + call + at;
    link.reset();
}

void Cisolated_autopilot::compute(autopilot_input input, irr::f32* output)
{
    output[0] = 0.f;
    output[1] = 0.f;
    if (!failed.empty())
        return;  // a failed plug-in is not asked again
    const char* const call = input.restart ? "its restart call" : "compute";

    // The call as the host makes it: a restart (which it answers with a
    // command for frame 0 once made), or the next frame's observation.
    std::uint32_t due_frame = 0;
    std::uint32_t due_time = input.time_ms;
    if (input.restart)
    {
        frame = 0;
        remote::restart_message m;
        m.time_ms = input.time_ms;
        m.episode = episode++;
        m.seed = settings.seed;
        if (!link->send(remote::encode(m), timeout_ms_of(settings.frame_timeout_s)))
        {
            fail_ended(call, "");
            return;
        }
    }
    else
    {
        remote::observation_message m;
        m.frame = due_frame = ++frame;
        m.time_ms = input.time_ms;
        m.episode = episode > 0 ? episode - 1 : 0;
        m.flags = remote::observation_flags::autopilot_on;
        m.speed = input.speed;
        m.user_steering = input.user_steering;
        m.user_throttle = input.user_throttle;
        m.ranges[0] = input.left;
        m.ranges[1] = input.right;
        m.ranges[2] = input.front;
        m.ranges[3] = input.top;
        unsigned char message[remote::header_bytes + remote::observation_bytes];
        remote::put_u32(message, static_cast<std::uint32_t>(remote::observation_bytes));
        remote::put_u32(message + 4, static_cast<std::uint32_t>(remote::message_type::observation));
        remote::encode_body(m, message + remote::header_bytes);
        if (!link->send(message, sizeof message, timeout_ms_of(settings.frame_timeout_s)))
        {
            fail_ended(call, " at frame " + std::to_string(due_frame));
            return;
        }
    }

    // Its answer, within the frame timeout.
    const std::string at = input.restart ? std::string() : " at frame " + std::to_string(due_frame);
    const auto deadline =
        clock_type::now() + std::chrono::milliseconds(timeout_ms_of(settings.frame_timeout_s));
    std::uint32_t type = 0;
    std::string body;
    const Cremote_link::received got = receive_until(*link, type, body, deadline);
    if (got == Cremote_link::received::timeout)
    {
        host.kill();
        host.read_errors(host_prefix);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", settings.frame_timeout_s);
        failed = "autopilot '" + settings.plugin + "' in its own process took longer than the " + seconds +
                 " s of its frame timeout in " + call + at + ": the process was killed";
        link.reset();
        return;
    }
    if (got != Cremote_link::received::message)
    {
        fail_ended(call, at);
        return;
    }
    if (type == static_cast<std::uint32_t>(remote::message_type::goodbye))
    {
        // The host's own line: what the plug-in threw, or its exit().
        host.wait(2000);
        host.kill();
        host.read_errors(host_prefix);
        failed = body.empty() ? "autopilot '" + settings.plugin + "' in its own process said goodbye in " +
                                    std::string(call) + at
                              : body + (at.empty() ? "" : " (" + at.substr(1) + ")");
        link.reset();
        return;
    }
    std::uint32_t frame_answered = 0, time_answered = 0;
    float steering = 0.f, throttle = 0.f;
    if (type != static_cast<std::uint32_t>(remote::message_type::command) ||
        !read_command(body, frame_answered, time_answered, steering, throttle) ||
        frame_answered != due_frame || time_answered != due_time)
    {
        host.kill();
        failed = "autopilot '" + settings.plugin + "' in its own process: its host answered " + call + at +
                 " with a " + remote::message_type_name(type) + " message that is not its command";
        link.reset();
        return;
    }
    if (!input.restart)
    {
        output[0] = steering;
        output[1] = throttle;
    }
    // The plug-in's own lines on its standard error, passed on now and
    // then: its pipe must not fill (the host's writes would then be lost).
    if (frame % 64 == 0)
        host.read_errors(host_prefix);
}
