#ifndef REDEZE_OPTIONS_OPTION_VALUES_H
#define REDEZE_OPTIONS_OPTION_VALUES_H

#include <optional>
#include <string>

#include <irrTypes.h>

#include "session/session_options.h"

class Coption_reader;

// The values that both programs' command lines share (redeze-headless and
// the windowed redeze): the same words mean the same things in both.

// The options both programs take for what drives the car, on which track,
// and where its files go: --autopilot, --autopilot-parameters, --archive,
// --track, --seed, --telemetry, --trace, --record, --vary, --vary-file,
// --isolate, --frame-timeout. Each program's options derive from this.
struct driving_options
{
    // Shared library with the autopilot factory; empty for the basic autopilot.
    std::string autopilot;
    // Text for the plug-in's parameters factory; empty for its plain factory.
    std::string autopilot_parameters;
    // The track archive; empty for the named track, else the program's default.
    std::string archive;
    // A track of the build's tracks folder by name; empty when not given.
    std::string track;
    // Seeds the lidars' noise (sim/lidar_seed.h); any 32-bit value.
    irr::u32 seed = 1;
    std::string telemetry = "telemetry_file.csv";
    // Per-frame trace file; empty for none.
    std::string trace;
    // Per-frame replay file (record/replay_record.h); empty for none.
    std::string record;
    // The car's variation: a preset's name (--vary), or a vary file
    // (--vary-file, options/vary_file.h); both empty for the model car.
    std::string vary;
    std::string vary_file;
    // What they ask for, once read_vary_option has read it.
    std::optional<vary_request> variation;
    // --isolate: every plug-in in a process of its own
    // (plugin/Cisolated_autopilot.h); --frame-timeout: the longest a call
    // to it may take, wall s.
    bool isolate = false;
    double frame_timeout_s = 10;
    bool frame_timeout_given = false;
};

// The largest --frame-timeout, wall s.
constexpr double max_frame_timeout_s = 3600;

// Adds driving_options' options to a program's table, each read into
// options (which must outlive reader) by read_driving_option.
void add_driving_options(Coption_reader& reader, driving_options& options);

// Reads one of driving_options' options (name: "--seed", without a value)
// and its value into options; false with one line in error for a bad value.
bool read_driving_option(const std::string& name, const std::string& value, driving_options& options,
                         std::string& error);

// The rules across them, once all are read: not both --track and --archive;
// --autopilot-parameters only with --autopilot; not both --vary and
// --vary-file; --frame-timeout only with --isolate. False with one line in
// error.
bool check_driving_options(const driving_options& options, std::string& error);

// The variation the options ask for, read into options.variation (the vary
// file is read here): none without --vary or --vary-file. False with one
// line in error for a vary file that cannot be read or is not a good one.
bool read_vary_option(driving_options& options, std::string& error);

// The session these options ask for: on archive (the path the program
// resolved), frame_ms apart, the plug-in when one is named (in a process of
// its own with --isolate), the variation read by read_vary_option.
session_options session_options_for(const driving_options& options, const std::string& archive,
                                    irr::u32 frame_ms);

// "--name=value" is split into name and value (true); "--name" is left whole
// (false, value untouched).
bool split_option(std::string& name, std::string& value);

// A whole decimal number in [low, high] (high below 10^9), nothing else in
// the text: no sign, no blanks, no exponent.
bool read_whole_number(const std::string& text, irr::u32 low, irr::u32 high, irr::u32& value);

// A lidar noise seed: any unsigned 32-bit value in decimal, nothing else.
bool read_seed(const std::string& text, irr::u32& value);

// text with every control character (a line break, a tab, ...) shown as
// '?': an argument echoed in a one-line message keeps it one line.
std::string printable(const std::string& text);

// The archive a command line names: archive when given, else the named
// track's in the tracks folder beside the program (argv0), see
// options/track_lookup.h. Empty when neither is given (the program's
// default applies) or, with one line in error, when the track does not exist.
std::string named_archive(const std::string& archive, const std::string& track, const std::string& argv0,
                          std::string& error);

#endif
