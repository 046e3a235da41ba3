#ifndef REDEZE_TRACK_TRACK_OPTIONS_H
#define REDEZE_TRACK_TRACK_OPTIONS_H

#include <string>

#include <irrTypes.h>

// What redeze-track was asked to do:
//   redeze-track build FILE.json -o NAME.pk3 [--vehicle V] [--scale K]
//                [--template ARCHIVE | --common DIR]
//   redeze-track check FILE.json [--vehicle V] [--scale K]
//   redeze-track random SEED -o NAME.pk3 [--difficulty easy|medium|hard] [--vehicle V]
//                [--scale K] [--description FILE.json] [--template ARCHIVE | --common DIR]
struct track_options
{
    enum class command
    {
        build,
        check,
        random,
    };
    command what = command::check;
    // build and check: the description file.
    std::string description;
    // random: the generator's seed and difficulty.
    irr::u32 seed = 0;
    std::string difficulty = "easy";
    // Every command: the factor the track's lengths are multiplied by
    // (design/track_scale.h), from track_scale_limits' min_factor to
    // max_factor.
    double scale = 1;
    // Every command: the car the track is checked for (random: sized for),
    // a built-in vehicle's name or a vehicle file (vehicle/
    // vehicle_catalogue.h, find_vehicle); empty for model-car, as before
    // there were vehicles.
    std::string vehicle;
    // build and random: the archive to write.
    std::string output;
    // random: where to write the generated track's description too; empty
    // for nowhere.
    std::string description_output;
    // Where the members every track shares (settings, fonts, textures) come
    // from: an archive's (default: sim.pk3 beside the program, else in the
    // working folder), or the files of a folder (the build's own way, before
    // there is a sim.pk3).
    std::string template_archive;
    std::string common_folder;
};

enum class track_parse
{
    run,
    help,
    version,
    error,
};

// Exit codes of redeze-track.
const int track_exit_done = 0;
const int track_exit_bad_file = 1;  // a description refused, a file not read or not written
const int track_exit_bad_arguments = 64;

// Reads argv[1..argc-1]: the command, its one file or seed, then options
// ("--name value" or "--name=value"; "-o" is "--output"). On error, error
// holds one line saying what is wrong.
track_parse parse_track_arguments(int argc, const char* const* argv, track_options& options,
                                  std::string& error);

// The --help text.
std::string track_usage(const std::string& program);

#endif
