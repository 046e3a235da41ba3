// redeze-plugin-host: an autopilot plug-in (sim/autopilot_plugin.h) in a
// process of its own, driving a remote car of the simulator over the remote
// protocol (docs/remote/protocol.md) with the C client
// (clients/c/redeze_remote.h). The plug-in gets exactly the calls it gets
// inside the simulator: its restart call at each restart, then one call per
// observation with the record an in-process call would get; so that
//
//     redeze-headless --serve unix:S --autopilot remote &
//     redeze-plugin-host libmy_autopilot.so unix:S
//
// writes the bytes of redeze-headless --autopilot libmy_autopilot.so, and a
// plug-in that crashes takes down only this process (its car's run ends:
// "end": "client"). A supervisor (a league, a sandbox) hands it an already
// connected socket with --fd N instead of an address.
//
// With --isolated it is the simulator's own host of a plug-in it runs in a
// process of its own (--isolate, plugin/Cisolated_autopilot.h): before the
// library is loaded the process forbids itself new processes (a fork kills
// it with SIGSYS, process/no_new_processes.h), and an exit() of the plug-in
// is said in the goodbye (or, before the join, on standard error).
//
// Usage: redeze-plugin-host LIB [--parameters TEXT] [--name NAME] [--token-file FILE] [--isolated]
//                           [--shared-memory] (ADDRESS | --fd N)
// --shared-memory asks for the protocol's shared-memory transport (over a
// Unix socket).
// Exit: 0 when the simulator ended the run, 1 when the plug-in could not be
// loaded, threw, exited, or the link failed (one line on standard error,
// and the goodbye carries it), 64 for bad arguments.

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>

#include "clients/c/redeze_remote.h"
#include "files/input_file.h"
#include "options/option_values.h"
#include "plugin/Cguarded_autopilot.h"
#include "plugin/plugin_autopilot.h"
#include "plugin/plugin_exit.h"
#include "process/no_new_processes.h"
#include "remote/remote_address.h"

namespace
{
const char* const program = "redeze-plugin-host";

int usage(const std::string& why)
{
    std::cerr << program << ": " << why << "; usage: " << program
              << " LIB [--parameters TEXT] [--name NAME] [--token-file FILE] [--isolated] [--shared-memory]"
                 " (ADDRESS | --fd N)"
              << std::endl;
    return 64;
}

// The link once joined, for the plug-in's exit() (plugin/plugin_exit.h).
redeze_remote* joined_link = nullptr;

// Ends the link with a goodbye that says why (the server's line for the car).
void goodbye(redeze_remote& link, const std::string& why)
{
    redeze__send(&link, REDEZE_GOODBYE, why.data(), static_cast<uint32_t>(why.size()));
    close(link.fd);
    link.fd = -1;
    redeze_remote_close(&link);
}
}  // namespace

int main(int argc, char** argv)
{
    std::string library, parameters, name, token_file, address;
    int fd = -1;
    bool isolated = false;
    bool shared_memory = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--help" || arg == "-h")
        {
            std::cout
                << "Usage: " << program
                << " LIB [--parameters TEXT] [--name NAME] [--token-file FILE] [--isolated] "
                   "[--shared-memory]\n"
                   "       (ADDRESS | --fd N)\n"
                   "Drives a remote car of the simulator (redeze-headless --serve ADDRESS --autopilot "
                   "remote)\n"
                   "with the autopilot plug-in LIB, in this process. ADDRESS is unix:PATH or tcp:HOST:PORT;\n"
                   "--fd N takes an already connected socket instead. --parameters: the text for the\n"
                   "plug-in's parameters factory; --name: the client's name in the results (default LIB);\n"
                   "--token-file: the server's token (first line). --isolated: the simulator's own host\n"
                   "(--isolate): no new process may be started, an exit() of the plug-in is said in the\n"
                   "goodbye. --shared-memory: the messages in shared memory (a Unix socket's). Exit: 0 the\n"
                   "run ended, 1 the plug-in failed or the link did, 64 bad arguments.\n";
            return 0;
        }
        if ((arg == "--parameters" || arg == "--name" || arg == "--token-file" || arg == "--fd") &&
            !has_value)
            return usage("option " + arg + " needs a value");
        if (arg == "--isolated")
            isolated = true;
        else if (arg == "--shared-memory")
            shared_memory = true;
        else if (arg == "--parameters")
            parameters = argv[++i];
        else if (arg == "--name")
            name = argv[++i];
        else if (arg == "--token-file")
            token_file = argv[++i];
        else if (arg == "--fd")
        {
            char* end = nullptr;
            errno = 0;
            const long n = std::strtol(argv[++i], &end, 10);
            if (errno != 0 || *end != '\0' || n < 0 || n > 65535)
                return usage("--fd wants a file descriptor number");
            fd = static_cast<int>(n);
        }
        else if (arg.compare(0, 2, "--") == 0)
            return usage("unknown option '" + arg + "'");
        else if (library.empty())
            library = arg;
        else if (address.empty())
            address = arg;
        else
            return usage("unexpected argument '" + arg + "'");
    }
    if (library.empty())
        return usage("no plug-in library given");
    if ((fd < 0) == address.empty())
        return usage("give the server's ADDRESS or --fd N, one of them");
    std::string error;
    remote_address parsed;
    if (!address.empty() && !parse_remote_address(address, parsed, error))
        return usage(printable(error));
    if (!address.empty() && parsed.type == remote_address::kind::descriptors)
        return usage("'" + printable(address) +
                     "' is a server's address: give a connected socket with --fd N");
    std::string token;
    if (!token_file.empty())
    {
        // Opened without waiting, as the server opens its own: a FIFO
        // nobody writes is refused at once, not waited on for ever.
        std::string bytes, detail;
        const input_fault fault = read_input_file(token_file, 4096, bytes, detail);
        if (fault != input_fault::none)
            return usage("--token-file '" + printable(token_file) +
                         "': " + input_fault_text(fault, detail, 4096));
        token = bytes.substr(0, bytes.find('\n'));
        if (!token.empty() && token.back() == '\r')
            token.pop_back();
        if (token.empty())
            return usage("cannot read a token from the first line of '" + printable(token_file) + "'");
    }

    // The plug-in first: one that cannot be loaded never joins. Isolated, it
    // may start no process from the first of its static constructors on, and
    // its exit() is told to the simulator (the goodbye) or on standard error.
    if (isolated)
    {
        if (!forbid_new_processes(error))
        {
            std::cerr << program << ": " << error << std::endl;
            return 1;
        }
        on_plugin_exit(
            [](const std::string& what)
            {
                if (joined_link)
                    goodbye(*joined_link, what);
                std::cerr << program << ": " << what << std::endl;
            });
    }
    Cautopilot* loaded = load_plugin_autopilot(library, parameters, error);
    if (!loaded)
    {
        std::cerr << program << ": " << error << std::endl;
        return 1;
    }
    Cguarded_autopilot autopilot(loaded, library);

    redeze_remote link;
    const char* client = name.empty() ? library.c_str() : name.c_str();
    const char* secret = token.empty() ? nullptr : token.c_str();
    const int transport = shared_memory ? REDEZE_SHARED_MEMORY : 0;
    const int joined = fd >= 0
                           ? redeze_remote_attach_with(&link, fd, client, secret, transport)
                           : redeze_remote_connect_with(&link, address.c_str(), client, secret, transport);
    if (joined != 0)
    {
        std::cerr << program << ": " << link.error << std::endl;
        return 1;
    }
    joined_link = &link;
    redeze_observation o;
    for (;;)
    {
        const int kind = redeze_remote_next(&link, &o);
        irr::f32 output[2] = {0.f, 0.f};
        if (kind == REDEZE_RESTART)
        {
            // As F3 does: the restart record at the restart's time (the
            // episode's 0, or the window's F3 mid-run).
            autopilot.compute(autopilot_input{1, link.restart_time_ms, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f},
                              output);
            // The simulator's own host says when the call is made (a command
            // for frame 0), so that a restart call fails where it fails in
            // the simulator's process.
            redeze_observation restarted{};
            restarted.time_ms = link.restart_time_ms;
            if (isolated && autopilot.failure.empty() &&
                redeze_remote_command(&link, &restarted, 0.f, 0.f) != 0)
            {
                std::cerr << program << ": " << link.error << std::endl;
                redeze_remote_close(&link);
                return 1;
            }
        }
        else if (kind == REDEZE_OBSERVATION)
        {
            autopilot.compute(autopilot_input{0, o.time_ms, o.left, o.right, o.front, o.top, o.speed,
                                              o.user_steering, o.user_throttle},
                              output);
            if (autopilot.failure.empty() && redeze_remote_command(&link, &o, output[0], output[1]) != 0)
            {
                std::cerr << program << ": " << link.error << std::endl;
                redeze_remote_close(&link);
                return 1;
            }
        }
        else if (kind == REDEZE_END || kind == REDEZE_GOODBYE)
        {
            redeze_remote_close(&link);
            return 0;
        }
        else
        {
            std::cerr << program << ": " << link.error << std::endl;
            redeze_remote_close(&link);
            return 1;
        }
        if (!autopilot.failure.empty())
        {
            std::cerr << program << ": " << autopilot.failure << std::endl;
            goodbye(link, autopilot.failure);
            return 1;
        }
    }
}
