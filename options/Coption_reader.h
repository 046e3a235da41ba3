#ifndef REDEZE_OPTIONS_COPTION_READER_H
#define REDEZE_OPTIONS_COPTION_READER_H

#include <functional>
#include <string>
#include <vector>

// What a command line asks for: a run with the options it gives, the help
// text, the program's version, the list of tracks, or nothing but a
// one-line error.
enum class command_line
{
    run,
    help,
    version,
    list_tracks,
    error,
};

// The argument loop of both programs (redeze-headless and the windowed
// redeze), driven by a table of the options each takes. Arguments are read
// in order: "--name value" or "--name=value" (the value may then be empty)
// for an option, "--name" alone for a flag. The argument after an option's
// name is its value whatever it looks like. An option given twice is read
// twice: the last value stands. "--help" or "-h", "--version" and "--list-tracks" end the
// reading where a name is expected, and reading stops at the first bad
// argument with one line in error; arguments it echoes are shown by
// printable() (options/option_values.h): a control character reads '?'.
class Coption_reader
{
public:
    // Reads an option's value into the program's options; false with one
    // line in error for a bad value.
    using value_reader = std::function<bool(const std::string& value, std::string& error)>;
    // Whether a value is good, having read it into the program's options.
    using value_check = std::function<bool(const std::string& value)>;

    // name: "--laps". Its value goes to read.
    void add_option(const std::string& name, value_reader read);
    // An option whose bad value is told as "<name> wants <wants>, not '<value>'".
    void add_option(const std::string& name, const std::string& wants, value_check read);
    // A flag takes no value ("--name=..." is refused); set is called when given.
    void add_flag(const std::string& name, std::function<void()> set);

    // Reads argv[1..argc-1].
    command_line read(int argc, const char* const* argv, std::string& error) const;

    // Whether name ("--laps") is an option of the table that takes a value.
    bool takes_value(const std::string& name) const;

private:
    struct option
    {
        std::string name;
        bool takes_value;
        value_reader read;
    };

    const option* find(const std::string& name) const;

    std::vector<option> table;
};

#endif
