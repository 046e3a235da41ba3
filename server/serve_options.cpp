#include "server/serve_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "files/input_file.h"
#include "options/option_values.h"
#include "remote/remote_address.h"

namespace
{
const irr::u32 max_timeout_ms = 3600u * 1000u;

// Seconds as a positive decimal number up to an hour, into milliseconds.
bool read_timeout(const std::string& text, irr::u32& ms)
{
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !(seconds > 0) || seconds * 1000 > max_timeout_ms)
        return false;
    ms = static_cast<irr::u32>(std::ceil(seconds * 1000));
    return true;
}
}  // namespace

std::vector<unsigned> remote_cars_in(const std::string& autopilot, const race_command_line& race)
{
    std::vector<unsigned> cars;
    if (race.cars.empty())
    {
        if (autopilot == remote_autopilot_name)
            cars.push_back(1);
        return cars;
    }
    for (std::size_t i = 0; i < race.cars.size(); ++i)
        if (race.cars[i].library == remote_autopilot_name)
            cars.push_back(static_cast<unsigned>(i + 1));
    return cars;
}

bool check_remote_parameters(const driving_options& driving, const race_command_line& race,
                             std::string& error)
{
    if (driving.autopilot == remote_autopilot_name && !driving.autopilot_parameters.empty())
    {
        error = "--autopilot-parameters: the remote autopilot takes none (its client has its own)";
        return false;
    }
    for (const car_entry& car : race.cars)
        if (car.library == remote_autopilot_name && !car.parameters.empty())
        {
            error = "--car remote:" + printable(car.parameters) + ": a remote car takes no parameters";
            return false;
        }
    return true;
}

void add_serve_options(Coption_reader& reader, serve_options& options)
{
    reader.add_option("--serve",
                      [&options](const std::string& value, std::string& error)
                      {
                          remote_address address;
                          if (!parse_remote_address(value, address, error))
                          {
                              error = "--serve: " + printable(error);
                              return false;
                          }
                          options.address = value;
                          return true;
                      });
    reader.add_option("--serve-timeout", "a positive number of seconds up to 3600",
                      [&options](const std::string& value)
                      { return read_timeout(value, options.serve_timeout_ms); });
    reader.add_option("--client-timeout", "a positive number of seconds up to 3600",
                      [&options](const std::string& value)
                      { return read_timeout(value, options.client_timeout_ms); });
    reader.add_option("--serve-token-file",
                      [&options](const std::string& value, std::string& error)
                      {
                          if (value.empty())
                          {
                              error = "option --serve-token-file needs a file name";
                              return false;
                          }
                          options.token_file = value;
                          return true;
                      });
    reader.add_optional_value("--realtime",
                              [&options](const std::string& value, std::string& error)
                              {
                                  if (value.empty())
                                  {
                                      options.realtime_factor = 1;
                                      return true;
                                  }
                                  char* end = nullptr;
                                  errno = 0;
                                  const double factor = std::strtod(value.c_str(), &end);
                                  if (value.find_first_not_of("0123456789.") != std::string::npos ||
                                      errno != 0 || *end != '\0' || !(factor >= 0.01 && factor <= 100))
                                  {
                                      error =
                                          "--realtime wants a factor from 0.01 to 100 (simulated seconds per "
                                          "wall second), not '" +
                                          printable(value) + "'";
                                      return false;
                                  }
                                  options.realtime_factor = factor;
                                  return true;
                              });
    reader.add_option("--missing-command", "hold or zero",
                      [&options](const std::string& value)
                      {
                          if (value != "hold" && value != "zero")
                              return false;
                          options.zero_missing = value == "zero";
                          return true;
                      });
    reader.add_flag("--trace-command-age", [&options] { options.trace_command_age = true; });
}

bool check_serve_options(serve_options& options, unsigned remote_cars, std::string& token, std::string& error)
{
    token.clear();
    if (options.address.empty())
    {
        if (remote_cars > 0)
        {
            error = "a remote car (--autopilot remote, --car remote) needs --serve ADDRESS";
            return false;
        }
        const char* const companions[] = {"--serve-timeout", "--client-timeout",  "--serve-token-file",
                                          "--realtime",      "--missing-command", "--trace-command-age"};
        const bool given[] = {options.serve_timeout_ms != serve_options().serve_timeout_ms,
                              options.client_timeout_ms != serve_options().client_timeout_ms,
                              !options.token_file.empty(),
                              options.realtime_factor != 0,
                              options.zero_missing,
                              options.trace_command_age};
        for (int i = 0; i < 6; ++i)
            if (given[i])
            {
                error = std::string(companions[i]) + " needs --serve";
                return false;
            }
        return true;
    }
    if (remote_cars == 0)
    {
        error = "--serve needs a remote car (--autopilot remote, or --car remote in a race)";
        return false;
    }
    if (options.zero_missing && options.realtime_factor == 0)
    {
        error = "--missing-command needs --realtime (in lockstep every command is waited for)";
        return false;
    }
    remote_address address;
    parse_remote_address(options.address, address, error);
    if (!options.token_file.empty())
    {
        // Opened without waiting (a FIFO nobody writes is refused, not waited for).
        std::string bytes, detail;
        const input_fault fault = read_input_file(options.token_file, 4096, bytes, detail);
        if (fault != input_fault::none)
        {
            error = "--serve-token-file '" + printable(options.token_file) +
                    "': " + input_fault_text(fault, detail, 4096);
            return false;
        }
        token = bytes.substr(0, bytes.find('\n'));
        if (token.empty())
        {
            error = "--serve-token-file: cannot read a token from the first line of '" +
                    printable(options.token_file) + "'";
            return false;
        }
        if (!token.empty() && token.back() == '\r')
            token.pop_back();
        if (token.size() < 16 || token.size() > 256)
        {
            error = "--serve-token-file: the token of '" + printable(options.token_file) +
                    "' must be 16 to 256 bytes long";
            return false;
        }
    }
    else if (!is_local(address))
    {
        error = "--serve " + printable(options.address) +
                " is reachable from other machines: give the clients' token with --serve-token-file FILE";
        return false;
    }
    return true;
}

std::string serve_options_usage(bool realtime)
{
    std::string text =
        "  --serve ADDRESS   serve the remote cars (--autopilot remote, --car remote) to\n"
        "                    clients of the remote protocol (docs/remote/protocol.md) on\n"
        "                    unix:PATH, tcp:HOST:PORT (loopback unless a token is given)\n"
        "                    or fd:N,... (sockets already connected); the run starts when\n"
        "                    every remote car has its client. Lockstep: each frame waits\n"
        "                    for every remote car's commands, and writes the bytes the\n"
        "                    same autopilot writes in this process.\n"
        "  --serve-timeout S seconds to wait for the clients (default 30).\n"
        "  --client-timeout S\n"
        "                    seconds a client may stay silent when its message is due\n"
        "                    (default 10); past it, or on any fault of the client, its\n"
        "                    car's run ends (\"end\": \"client\", exit 1).\n"
        "  --serve-token-file FILE\n"
        "                    the token (first line, 16 to 256 bytes) every client must\n"
        "                    give; required for an address reachable from other machines.\n"
        "  --trace-command-age\n"
        "                    the trace gets command_age_frames,command_age_ms.\n";
    if (realtime)
        text +=
            "  --realtime [FACTOR]\n"
            "                    keep the wall clock (FACTOR simulated seconds per wall second,\n"
            "                    0.01 to 100, default 1): each frame starts on time and takes\n"
            "                    the latest command that has arrived; the results' \"remote\"\n"
            "                    gives the commands' age, the replies' delay and the frames'\n"
            "                    start jitter.\n"
            "  --missing-command hold|zero\n"
            "                    with --realtime: a frame whose command has not arrived holds\n"
            "                    the latest command (default) or drives with zeros.\n";
    return text;
}
