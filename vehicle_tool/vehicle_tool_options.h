#ifndef REDEZE_VEHICLE_TOOL_VEHICLE_TOOL_OPTIONS_H
#define REDEZE_VEHICLE_TOOL_VEHICLE_TOOL_OPTIONS_H

#include <string>

// What redeze-vehicle was asked to do:
//   redeze-vehicle check FILE.json
//   redeze-vehicle list
//   redeze-vehicle format
//   redeze-vehicle fit LOG --start VEHICLE -o FIT.json [--hold-out SHARE]
//                  [--max-delay SECONDS] [--mass KG] [--name NAME]
//   redeze-vehicle compare LOG VEHICLE -o PLOT.png
//   redeze-vehicle simulate VEHICLE COMMANDS.csv -o LOG.csv
// VEHICLE is a built-in vehicle's name or a vehicle file (vehicle/
// vehicle_catalogue.h, find_vehicle).
struct vehicle_tool_options
{
    enum class command
    {
        check,
        list,
        format,
        fit,
        compare,
        simulate,
    };
    command what = command::list;
    // check: the vehicle file; fit and compare: the log; simulate: the commands.
    std::string file;
    // fit: --start; compare and simulate: the vehicle driven.
    std::string vehicle;
    // fit, compare, simulate: the file written.
    std::string output;
    // fit
    double hold_out = 0.3;
    double max_delay_s = 0.25;
    double mass_kg = 0;  // 0: the start's
    std::string name;
};

enum class vehicle_tool_parse
{
    run,
    help,
    version,
    error,
};

// Exit codes of redeze-vehicle.
const int vehicle_tool_done = 0;
const int vehicle_tool_refused = 1;  // a file refused (vehicle, log, commands), not read or not written
const int vehicle_tool_bad_arguments = 64;  // and an unknown vehicle name, two files that are one

// Reads argv[1..argc-1]: the command, its files, then options ("--name
// value" or "--name=value"; "-o" is "--output"). On error, error holds one
// line saying what is wrong.
vehicle_tool_parse parse_vehicle_tool_arguments(int argc, const char* const* argv,
                                                vehicle_tool_options& options, std::string& error);

// The --help text.
std::string vehicle_tool_usage(const std::string& program);

#endif
