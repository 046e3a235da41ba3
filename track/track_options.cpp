#include "track/track_options.h"

#include <charconv>
#include <vector>

#include "design/track_generator.h"
#include "design/track_scale.h"
#include "options/Coption_reader.h"
#include "options/option_values.h"
#include "vehicle/vehicle_catalogue.h"

namespace
{
bool needs_value(const std::string& value, const char* option, std::string& target, std::string& error)
{
    if (value.empty())
    {
        error = std::string("option ") + option + " needs a file name";
        return false;
    }
    target = value;
    return true;
}

// A plain decimal number (digits, at most one point, nothing else) within
// the scale's bounds.
bool read_scale(const std::string& text, double& scale)
{
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
        text.find('.') != text.rfind('.') || text.front() == '.' || text.back() == '.')
        return false;
    double value = 0;
    const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value < track_scale_limits::min_factor ||
        value > track_scale_limits::max_factor)
        return false;
    scale = value;
    return true;
}
}  // namespace

namespace
{
// "model-car, compact-1-16, racer-1-10": the catalogue's names, in its order.
std::string builtin_names()
{
    std::string names;
    for (const std::string& name : builtin_vehicle_names())
        names += (names.empty() ? "" : ", ") + name;
    return names;
}
}  // namespace

track_parse parse_track_arguments(int argc, const char* const* argv, track_options& options,
                                  std::string& error)
{
    options = track_options();
    if (argc < 2)
    {
        error = "a command is needed: build, check or random (see --help)";
        return track_parse::error;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help")
        return track_parse::help;
    if (command == "--version")
        return track_parse::version;
    if (command == "build")
        options.what = track_options::command::build;
    else if (command == "check")
        options.what = track_options::command::check;
    else if (command == "random")
        options.what = track_options::command::random;
    else
    {
        error = "unknown command '" + printable(command) + "' (commands: build, check, random; see --help)";
        return track_parse::error;
    }

    Coption_reader reader;
    reader.add_option("--scale", "a factor from 0.25 to 4 such as 1.5",
                      [&options](const std::string& value) { return read_scale(value, options.scale); });
    reader.add_option("--vehicle",
                      [&options](const std::string& value, std::string& e)
                      {
                          if (value.empty())
                          {
                              e = "option --vehicle needs a vehicle's name or a vehicle file";
                              return false;
                          }
                          options.vehicle = value;
                          return true;
                      });
    const bool makes_archive = options.what != track_options::command::check;
    if (makes_archive)
    {
        reader.add_option("--output", [&options](const std::string& value, std::string& e)
                          { return needs_value(value, "--output (-o)", options.output, e); });
        reader.add_option("--template", [&options](const std::string& value, std::string& e)
                          { return needs_value(value, "--template", options.template_archive, e); });
        reader.add_option("--common", [&options](const std::string& value, std::string& e)
                          { return needs_value(value, "--common", options.common_folder, e); });
    }
    if (options.what == track_options::command::random)
    {
        reader.add_option("--difficulty", "easy, medium or hard",
                          [&options](const std::string& value)
                          {
                              track_difficulty difficulty;
                              if (!difficulty_named(value, difficulty))
                                  return false;
                              options.difficulty = value;
                              return true;
                          });
        reader.add_option("--description", [&options](const std::string& value, std::string& e)
                          { return needs_value(value, "--description", options.description_output, e); });
    }
    // The one argument that is not an option (the file or the seed) may
    // stand anywhere; the others go to the option reader, each option's
    // value with it, and "-o" as "--output".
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
        return track_parse::help;
    case command_line::version:
        return track_parse::version;
    case command_line::list_tracks:
        error = "unknown option '--list-tracks' (see --help)";
        return track_parse::error;
    case command_line::error:
        return track_parse::error;
    }

    const char* wanted = options.what == track_options::command::random ? "a seed" : "a description file";
    if (positional.size() != 1)
    {
        error = positional.empty() ? command + " needs " + wanted + " (see --help)"
                                   : "unexpected argument '" + printable(positional[1]) + "': " + command +
                                         " takes " + wanted + " and options";
        return track_parse::error;
    }
    if (options.what == track_options::command::random)
    {
        if (!read_seed(positional[0], options.seed))
        {
            error = "the seed must be a whole number from 0 to 4294967295, not '" + printable(positional[0]) +
                    "'";
            return track_parse::error;
        }
    }
    else
        options.description = positional[0];
    if (makes_archive && options.output.empty())
    {
        error = command + " needs the archive to write: -o NAME.pk3";
        return track_parse::error;
    }
    if (!options.template_archive.empty() && !options.common_folder.empty())
    {
        error = "--template and --common both name the shared members; give one of them";
        return track_parse::error;
    }
    return track_parse::run;
}

std::string track_usage(const std::string& program)
{
    return "Usage: " + program +
           " COMMAND ...\n"
           "Makes track archives for the REDeze simulator from track descriptions\n"
           "(JSON files; the manual's docs/reference/formats/track-description.md has\n"
           "the format, docs/guides/own-tracks.md a guide).\n"
           "\n"
           "  " +
           program +
           " build FILE.json -o NAME.pk3 [--vehicle V] [--scale K]\n"
           "      checks the description and writes a complete track archive: walls,\n"
           "      painted lines, arch, centre line, and the floor texture, settings and\n"
           "      fonts of the template archive. Drive it with --archive NAME.pk3.\n"
           "  " +
           program +
           " check FILE.json [--vehicle V] [--scale K]\n"
           "      checks the description and writes nothing.\n"
           "  " +
           program +
           " random SEED -o NAME.pk3 [--difficulty easy|medium|hard] [--vehicle V]\n"
           "                        [--scale K]\n"
           "      writes a generated track: the same seed, difficulty and vehicle give\n"
           "      the same archive, byte for byte (SEED: 0 to 4294967295; default\n"
           "      difficulty easy).\n"
           "\n"
           "Options:\n"
           "  -o, --output FILE     the archive to write (build, random). It is written\n"
           "                        to a temporary file beside FILE first and renamed\n"
           "                        when whole: a failed run leaves FILE as it was. A\n"
           "                        symbolic link writes the file it points to.\n"
           "  --template ARCHIVE    the archive whose settings, fonts and textures the\n"
           "                        new one takes (default: sim.pk3 beside this program,\n"
           "                        else in the working folder).\n"
           "  --common DIR          take them from the files in DIR instead.\n"
           "  --difficulty LEVEL    random: easy, medium or hard (default easy).\n"
           "  --vehicle V           the car the track is for: a built-in vehicle's name\n"
           "                        (" +
           builtin_names() +
           ")\n"
           "                        or a vehicle file NAME.json; default model-car. The\n"
           "                        checks judge the track by its footprint, turning\n"
           "                        circle and height; random sizes its corridors and\n"
           "                        bends for it.\n"
           "  --scale K             build the track K times as large (0.25 to 4, default\n"
           "                        1): every length of its description multiplied by K\n"
           "                        (floor points, widths, straights, radii), its turns\n"
           "                        kept; the walls' height, the painted lines and the\n"
           "                        arch stay as they are. The checks judge the result.\n"
           "  --description FILE    random: also write the track's description (both\n"
           "                        files written, or neither).\n"
           "  -h, --help            this text.\n"
           "  --version             the program's version, and exit.\n"
           "\n"
           "A description with a fault is refused with one line naming the piece and\n"
           "the fault, and nothing is written; warnings (a bend tighter than the basic\n"
           "autopilot follows) are printed and do not refuse it.\n"
           "\n"
           "Exit codes: 0 done; 1 a description refused, or a file that cannot be read\n"
           "or written; 64 bad arguments, also two of its files that are one file (the\n"
           "description and -o, -o and --description) or an output that is a device or\n"
           "a FIFO (it would be replaced): nothing is written.\n";
}
