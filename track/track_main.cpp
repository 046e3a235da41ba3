// redeze-track: track archives from track descriptions, and generated tracks
// (track/track_options.h has the command line).

#include <iostream>

#include "track/track_commands.h"
#include "track/track_options.h"

int main(int argc, char** argv)
{
    track_options options;
    std::string error;
    const std::string program = argc > 0 ? argv[0] : "redeze-track";
    switch (parse_track_arguments(argc, argv, options, error))
    {
    case track_parse::help:
        std::cout << track_usage(program);
        return track_exit_done;
    case track_parse::version:
        // REDEZE_VERSION: project()'s VERSION, given by CMake.
        std::cout << "redeze-track " REDEZE_VERSION "\n";
        return track_exit_done;
    case track_parse::error:
        std::cerr << "redeze-track: " << error << '\n';
        return track_exit_bad_arguments;
    case track_parse::run:
        break;
    }
    return run_track_command(options, program, std::cout, std::cerr);
}
