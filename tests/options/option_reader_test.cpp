#include "options/Coption_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A table of one option with a plain reader, one with a checked value and a
// flag; what was read is logged in order as "name=value".
struct reading
{
    command_line result;
    std::string error;
    std::string log;
};

reading read(std::vector<const char*> arguments)
{
    reading r;
    Coption_reader reader;
    reader.add_option("--file",
                      [&r](const std::string& value, std::string& error)
                      {
                          if (value == "bad")
                          {
                              error = "--file cannot be bad";
                              return false;
                          }
                          r.log += "file=" + value + " ";
                          return true;
                      });
    reader.add_option("--count", "digits",
                      [&r](const std::string& value)
                      {
                          r.log += "count=" + value + " ";
                          return !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
                      });
    reader.add_flag("--fast", [&r] { r.log += "fast "; });
    arguments.insert(arguments.begin(), "program");
    r.result = reader.read(static_cast<int>(arguments.size()), arguments.data(), r.error);
    return r;
}

TEST(OptionReader, ReadsTheTableInOrder)
{
    const struct
    {
        std::vector<const char*> arguments;
        command_line result;
        const char* log;
    } cases[] = {
        {{}, command_line::run, ""},
        {{"--file", "a"}, command_line::run, "file=a "},
        {{"--file=a=b"}, command_line::run, "file=a=b "},
        {{"--file="}, command_line::run, "file= "},
        {{"--file", ""}, command_line::run, "file= "},
        // The argument after a name is its value, whatever it looks like.
        {{"--file", "--fast"}, command_line::run, "file=--fast "},
        {{"--file", "--help"}, command_line::run, "file=--help "},
        {{"--fast", "--count", "7"}, command_line::run, "fast count=7 "},
        // Given twice, read twice: the last value stands.
        {{"--count=1", "--count", "2", "--fast", "--fast"}, command_line::run, "count=1 count=2 fast fast "},
        // Help, the version and the track list end the reading where a name is expected.
        {{"--count", "1", "--help", "--bogus"}, command_line::help, "count=1 "},
        {{"-h"}, command_line::help, ""},
        {{"--fast", "--version", "--bogus"}, command_line::version, "fast "},
        {{"--file", "--version"}, command_line::run, "file=--version "},
        {{"--fast", "--list-tracks", "x"}, command_line::list_tracks, "fast "},
    };
    for (const auto& c : cases)
    {
        const reading r = read(c.arguments);
        EXPECT_EQ(r.result, c.result) << r.log << r.error;
        EXPECT_EQ(r.log, c.log);
        EXPECT_EQ(r.error, "");
    }
}

TEST(OptionReader, StopsAtTheFirstBadArgumentWithOneLine)
{
    const struct
    {
        std::vector<const char*> arguments;
        const char* error;
        const char* log;  // what was read before
    } cases[] = {
        {{"file"}, "unexpected argument 'file' (options start with --; see --help)", ""},
        {{"-f"}, "unexpected argument '-f' (options start with --; see --help)", ""},
        {{"--fast", "--bogus", "--help"}, "unknown option '--bogus' (see --help)", "fast "},
        {{"--bogus=1"}, "unknown option '--bogus' (see --help)", ""},
        {{"--"}, "unknown option '--' (see --help)", ""},
        {{"--help=1"}, "unknown option '--help' (see --help)", ""},
        {{"--file"}, "option --file needs a value", ""},
        {{"--fast=yes"}, "--fast takes no value", ""},
        {{"--fast="}, "--fast takes no value", ""},
        {{"--file", "bad", "--fast"}, "--file cannot be bad", ""},
        {{"--count", "1x"}, "--count wants digits, not '1x'", "count=1x "},
        // What is echoed stays on one line: control characters read '?'.
        {{"a\nb"}, "unexpected argument 'a?b' (options start with --; see --help)", ""},
        {{"--\x7fx\r"}, "unknown option '--?x?' (see --help)", ""},
        {{"--count=\t7"}, "--count wants digits, not '?7'", "count=\t7 "},
    };
    for (const auto& c : cases)
    {
        const reading r = read(c.arguments);
        EXPECT_EQ(r.result, command_line::error) << c.arguments[0];
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.log, c.log);
    }
}
}  // namespace
