#include "vehicle_tool/vehicle_tool_options.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "options/Coption_reader.h"
#include "options/option_values.h"
#include "vehicle/vehicle_reader.h"

namespace
{
// A decimal number in [low, high], nothing else in the text.
bool read_decimal(const std::string& text, double low, double high, double& out)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result r = std::from_chars(text.data(), end, value);
    if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(value) || value < low ||
        value > high)
        return false;
    out = value;
    return true;
}

bool file_value(const std::string& value, const char* option, std::string& target, std::string& error)
{
    if (value.empty())
    {
        error = std::string("option ") + option + " needs a file name";
        return false;
    }
    target = value;
    return true;
}

struct command_form
{
    const char* word;
    vehicle_tool_options::command what;
    int files;           // arguments that are not options
    const char* wanted;  // what they are, for the messages
    bool writes;         // takes -o
};
const command_form forms[] = {
    {"check", vehicle_tool_options::command::check, 1, "a vehicle file", false},
    {"list", vehicle_tool_options::command::list, 0, "nothing", false},
    {"format", vehicle_tool_options::command::format, 0, "nothing", false},
    {"fit", vehicle_tool_options::command::fit, 1, "a log", true},
    {"compare", vehicle_tool_options::command::compare, 2, "a log and a vehicle", true},
    {"simulate", vehicle_tool_options::command::simulate, 2, "a vehicle and a commands file", true},
};
}  // namespace

vehicle_tool_parse parse_vehicle_tool_arguments(int argc, const char* const* argv,
                                                vehicle_tool_options& options, std::string& error)
{
    options = vehicle_tool_options();
    if (argc < 2)
    {
        error = "a command is needed: check, list, format, fit, compare or simulate (see --help)";
        return vehicle_tool_parse::error;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help")
        return vehicle_tool_parse::help;
    if (command == "--version")
        return vehicle_tool_parse::version;
    const command_form* form = nullptr;
    for (const command_form& f : forms)
        if (command == f.word)
            form = &f;
    if (!form)
    {
        error = "unknown command '" + printable(command) +
                "' (commands: check, list, format, fit, compare, simulate; see --help)";
        return vehicle_tool_parse::error;
    }
    options.what = form->what;

    Coption_reader reader;
    if (form->writes)
        reader.add_option("--output", [&options](const std::string& value, std::string& e)
                          { return file_value(value, "--output (-o)", options.output, e); });
    if (form->what == vehicle_tool_options::command::fit)
    {
        reader.add_option("--start", [&options](const std::string& value, std::string& e)
                          { return file_value(value, "--start", options.vehicle, e); });
        reader.add_option("--hold-out", "a share of the log from 0.05 to 0.9",
                          [&options](const std::string& value)
                          { return read_decimal(value, 0.05, 0.9, options.hold_out); });
        reader.add_option("--max-delay", "seconds from 0 to 1",
                          [&options](const std::string& value)
                          { return read_decimal(value, 0, 1, options.max_delay_s); });
        // The vehicle file's range: a fit written with less is refused.
        reader.add_option("--mass", "kilograms from 0.001 to 10000",
                          [&options](const std::string& value)
                          { return read_decimal(value, 0.001, 10000, options.mass_kg); });
        reader.add_option("--name", "a vehicle name: 1 to 64 of a-z, 0-9, '_' and '-'",
                          [&options](const std::string& value)
                          {
                              options.name = value;
                              return valid_vehicle_name(value);
                          });
    }
    // The arguments that are not options may stand anywhere; the others go
    // to the option reader, each option's value with it, and "-o" as
    // "--output".
    std::vector<std::string> rest{argv[0]};
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i)
    {
        std::string argument = argv[i];
        if (argument == "-o")
            argument = "--output";
        if (argument.compare(0, 2, "--") != 0 && argument != "-h")
        {
            positional.push_back(argument);
            continue;
        }
        rest.push_back(argument);
        std::string name = argument, value;
        if (!split_option(name, value) && reader.takes_value(name) && i + 1 < argc)
            rest.push_back(argv[++i]);
    }
    std::vector<const char*> args;
    for (const std::string& a : rest)
        args.push_back(a.c_str());
    switch (reader.read(static_cast<int>(args.size()), args.data(), error))
    {
    case command_line::run:
        break;
    case command_line::help:
        return vehicle_tool_parse::help;
    case command_line::version:
        return vehicle_tool_parse::version;
    case command_line::list_tracks:
        error = "unknown option '--list-tracks' (see --help)";
        return vehicle_tool_parse::error;
    case command_line::error:
        return vehicle_tool_parse::error;
    }
    if (static_cast<int>(positional.size()) != form->files)
    {
        error = static_cast<int>(positional.size()) < form->files
                    ? command + " needs " + form->wanted + " (see --help)"
                    : "unexpected argument '" + printable(positional[static_cast<std::size_t>(form->files)]) +
                          "': " + command + " takes " + form->wanted;
        return vehicle_tool_parse::error;
    }
    switch (form->what)
    {
    case vehicle_tool_options::command::check:
    case vehicle_tool_options::command::fit:
        options.file = positional[0];
        break;
    case vehicle_tool_options::command::compare:
        options.file = positional[0];
        options.vehicle = positional[1];
        break;
    case vehicle_tool_options::command::simulate:
        options.vehicle = positional[0];
        options.file = positional[1];
        break;
    case vehicle_tool_options::command::list:
    case vehicle_tool_options::command::format:
        break;
    }
    if (form->what == vehicle_tool_options::command::fit && options.vehicle.empty())
    {
        error =
            "fit needs the vehicle to start from: --start VEHICLE (a built-in name such as model-car, or a "
            "file)";
        return vehicle_tool_parse::error;
    }
    if (form->writes && options.output.empty())
    {
        const char* what =
            form->what == vehicle_tool_options::command::fit
                ? "the fitted vehicle's file: -o FIT.json"
                : (form->what == vehicle_tool_options::command::compare ? "the picture: -o PLOT.png"
                                                                        : "the log: -o LOG.csv");
        error = command + " needs " + what;
        return vehicle_tool_parse::error;
    }
    return vehicle_tool_parse::run;
}

std::string vehicle_tool_usage(const std::string& program)
{
    return "Usage: " + program +
           " COMMAND ...\n"
           "Checks, lists, fits and compares vehicles for the REDeze simulator: vehicle\n"
           "files (JSON whose first key is \"format\": \"redeze-vehicle 1\"; `format` prints\n"
           "their keys) and the built-in vehicles.\n"
           "\n"
           "  " +
           program +
           " check FILE.json\n"
           "      reads the vehicle file: one line per fault, or one line on the vehicle.\n"
           "  " +
           program +
           " list\n"
           "      the built-in vehicles, one line each.\n"
           "  " +
           program +
           " format\n"
           "      the tables of the vehicle file's keys and of its sensors' (Markdown).\n"
           "  " +
           program +
           " fit LOG --start VEHICLE -o FIT.json\n"
           "      fits a single-track vehicle to a car's log: the simulator's telemetry\n"
           "      file, or a CSV with the header columns time_s, steering, throttle,\n"
           "      speed_mps, yaw_rate_rps (and optionally lateral_acceleration_mps2, x_m,\n"
           "      y_m, heading_rad). The geometry is VEHICLE's; the drivetrain, steering,\n"
           "      tyres and delay are fitted on the log's first part and judged on the\n"
           "      rest, beside VEHICLE.\n"
           "  " +
           program +
           " compare LOG VEHICLE -o PLOT.png\n"
           "      draws the log's speed, yaw rate and path against VEHICLE driven by the\n"
           "      log's commands.\n"
           "  " +
           program +
           " simulate VEHICLE COMMANDS.csv -o LOG.csv\n"
           "      drives VEHICLE from rest by the commands (CSV: time_s, steering,\n"
           "      throttle) and writes its log, as fit reads it.\n"
           "\n"
           "VEHICLE is a built-in vehicle's name (see list) or a vehicle file.\n"
           "\n"
           "Options:\n"
           "  -o, --output FILE     the file to write (fit, compare, simulate), to a\n"
           "                        temporary file beside it first, renamed when whole:\n"
           "                        a failed run leaves FILE as it was.\n"
           "  --start VEHICLE       fit: the vehicle whose geometry the fit keeps.\n"
           "  --hold-out SHARE      fit: the last share of the log's time held out to\n"
           "                        judge the fit (default 0.3).\n"
           "  --max-delay SECONDS   fit: the longest command delay tried (default 0.25).\n"
           "  --mass KG             fit: the fitted file's mass (default the start's, else\n"
           "                        1 kg; the motion depends only on forces per mass).\n"
           "  --name NAME           fit: the fitted vehicle's name (default the start's\n"
           "                        with -fit).\n"
           "  -h, --help            this text.\n"
           "  --version             the program's version, and exit.\n"
           "\n"
           "Exit codes: 0 done; 1 a vehicle file, log or commands file refused, or a file\n"
           "that cannot be read or written; 64 bad arguments, an unknown vehicle name, or\n"
           "two of the command's files that are one file.\n";
}
