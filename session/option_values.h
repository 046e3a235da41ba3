#ifndef REDEZE_SESSION_OPTION_VALUES_H
#define REDEZE_SESSION_OPTION_VALUES_H

#include <string>

#include <irrTypes.h>

// The values that both programs' command lines share (redeze-headless and
// the windowed redeze): the same words mean the same things in both.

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
// session/track_lookup.h. Empty when neither is given (the program's
// default applies) or, with one line in error, when the track does not exist.
std::string named_archive(const std::string& archive, const std::string& track, const std::string& argv0,
                          std::string& error);

#endif
