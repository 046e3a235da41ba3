#include "options/option_values.h"

#include <cstdlib>

#include "options/Coption_reader.h"
#include "options/track_lookup.h"
#include "options/vary_file.h"
#include "sim/car_variation.h"

using irr::u32;

bool split_option(std::string& name, std::string& value)
{
    const std::size_t equals = name.find('=');
    if (equals == std::string::npos)
        return false;
    value = name.substr(equals + 1);
    name.erase(equals);
    return true;
}

bool read_whole_number(const std::string& text, u32 low, u32 high, u32& value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
        return false;
    const unsigned long number = std::strtoul(text.c_str(), nullptr, 10);
    if (number < low || number > high)
        return false;
    value = static_cast<u32>(number);
    return true;
}

bool read_seed(const std::string& text, u32& value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 10)
        return false;
    const unsigned long long number = std::strtoull(text.c_str(), nullptr, 10);
    if (number > 4294967295ull)
        return false;
    value = static_cast<u32>(number);
    return true;
}

std::string printable(const std::string& text)
{
    std::string shown = text;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return shown;
}

void add_driving_options(Coption_reader& reader, driving_options& options)
{
    for (const char* name :
         {"--autopilot", "--autopilot-parameters", "--archive", "--track", "--seed", "--telemetry", "--trace",
          "--record", "--vary", "--vary-file", "--frame-timeout"})
        reader.add_option(name, [name, &options](const std::string& value, std::string& error)
                          { return read_driving_option(name, value, options, error); });
    reader.add_flag("--isolate", [&options] { options.isolate = true; });
}

bool read_driving_option(const std::string& name, const std::string& value, driving_options& options,
                         std::string& error)
{
    if (name == "--seed")
    {
        if (read_seed(value, options.seed))
            return true;
        error = "--seed wants a whole number from 0 to 4294967295, not '" + printable(value) + "'";
        return false;
    }
    if (name == "--vary")
    {
        variation_ranges unused;
        if (preset_ranges(value, unused))
        {
            options.vary = value;
            return true;
        }
        std::string names;
        for (const std::string& preset : preset_names())
            names += (names.empty() ? "" : ", ") + preset;
        error = "--vary wants a preset (" + names + "), not '" + printable(value) + "'";
        return false;
    }
    if (name == "--autopilot-parameters")
    {
        options.autopilot_parameters = value;
        return true;
    }
    if (name == "--frame-timeout")
    {
        char* end = nullptr;
        const double seconds = value.empty() || value.find_first_not_of("0123456789.") != std::string::npos
                                   ? -1
                                   : std::strtod(value.c_str(), &end);
        if (!(seconds > 0 && seconds <= max_frame_timeout_s) || (end && *end != '\0'))
        {
            error = "--frame-timeout wants a positive number of seconds up to 3600, not '" +
                    printable(value) + "'";
            return false;
        }
        options.frame_timeout_s = seconds;
        options.frame_timeout_given = true;
        return true;
    }
    if (value.empty())
    {
        error =
            "option " + printable(name) + (name == "--track" ? " needs a track name" : " needs a file name");
        return false;
    }
    if (name == "--telemetry")
        options.telemetry = value;
    else if (name == "--trace")
        options.trace = value;
    else if (name == "--record")
        options.record = value;
    else if (name == "--autopilot")
        options.autopilot = value;
    else if (name == "--track")
        options.track = value;
    else if (name == "--vary-file")
        options.vary_file = value;
    else
        options.archive = value;
    return true;
}

bool check_driving_options(const driving_options& options, std::string& error)
{
    if (!options.track.empty() && !options.archive.empty())
    {
        error = "give either --track or --archive, not both";
        return false;
    }
    if (!options.autopilot_parameters.empty() && options.autopilot.empty())
    {
        error = "--autopilot-parameters needs --autopilot";
        return false;
    }
    if (!options.vary.empty() && !options.vary_file.empty())
    {
        error = "give either --vary or --vary-file, not both";
        return false;
    }
    if (options.frame_timeout_given && !options.isolate)
    {
        error = "--frame-timeout needs --isolate (a plug-in in this process cannot be stopped)";
        return false;
    }
    return true;
}

bool read_vary_option(driving_options& options, std::string& error)
{
    options.variation.reset();
    vary_request request;
    if (!options.vary_file.empty())
    {
        if (!read_vary_file(options.vary_file, request, error))
            return false;
        options.variation = request;
    }
    else if (!options.vary.empty())
    {
        request.preset = options.vary;
        preset_ranges(options.vary, request.ranges);
        options.variation = request;
    }
    return true;
}

session_options session_options_for(const driving_options& options, const std::string& archive, u32 frame_ms)
{
    session_options session;
    session.archive = archive;
    session.frame_ms = frame_ms;
    session.seed = options.seed;
    session.telemetry = options.telemetry;
    session.trace = options.trace;
    session.vary = options.variation;
    session.replay = options.record;
    // "remote": a client of the simulator's server gives the commands
    // (server/serve_options.h), as a caller of the session does.
    if (options.autopilot == "remote")
        session.driver = session_driver::caller;
    else if (!options.autopilot.empty())
    {
        session.driver = session_driver::plugin;
        session.plugin = options.autopilot;
        session.plugin_parameters = options.autopilot_parameters;
    }
    session.isolate = options.isolate;
    session.frame_timeout_s = options.frame_timeout_s;
    return session;
}

std::string named_archive(const std::string& archive, const std::string& track, const std::string& argv0,
                          std::string& error)
{
    if (!archive.empty())
        return archive;
    if (!track.empty())
        return track_archive_in(track_folders_for(argv0), track, error);
    return std::string();
}
