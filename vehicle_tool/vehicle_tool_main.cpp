// redeze-vehicle: vehicle files checked, the built-in vehicles listed,
// vehicles fitted to a car's log and compared with it
// (vehicle_tool/vehicle_tool_options.h has the command line).

#include <iostream>

#include "vehicle_tool/vehicle_tool_commands.h"
#include "vehicle_tool/vehicle_tool_options.h"

int main(int argc, char** argv)
{
    vehicle_tool_options options;
    std::string error;
    const std::string program = argc > 0 ? argv[0] : "redeze-vehicle";
    switch (parse_vehicle_tool_arguments(argc, argv, options, error))
    {
    case vehicle_tool_parse::help:
        std::cout << vehicle_tool_usage(program);
        return vehicle_tool_done;
    case vehicle_tool_parse::version:
        // REDEZE_VERSION: project()'s VERSION, given by CMake.
        std::cout << "redeze-vehicle " REDEZE_VERSION "\n";
        return vehicle_tool_done;
    case vehicle_tool_parse::error:
        std::cerr << "redeze-vehicle: " << error << '\n';
        return vehicle_tool_bad_arguments;
    case vehicle_tool_parse::run:
        break;
    }
    return run_vehicle_tool_command(options, std::cout, std::cerr);
}
