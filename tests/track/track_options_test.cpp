#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "track/track_options.h"

namespace
{
track_parse parse(std::vector<const char*> arguments, track_options& options, std::string& error)
{
    arguments.insert(arguments.begin(), "redeze-track");
    return parse_track_arguments(static_cast<int>(arguments.size()), arguments.data(), options, error);
}

TEST(TrackArguments, EachCommandWithItsOptionsInAnyOrder)
{
    track_options o;
    std::string error;
    ASSERT_EQ(parse({"check", "my.json"}, o, error), track_parse::run) << error;
    EXPECT_EQ(o.what, track_options::command::check);
    EXPECT_EQ(o.description, "my.json");
    EXPECT_EQ(o.output, "");

    ASSERT_EQ(parse({"build", "-o", "out.pk3", "my.json", "--template=sim.pk3"}, o, error), track_parse::run)
        << error;
    EXPECT_EQ(o.what, track_options::command::build);
    EXPECT_EQ(o.description, "my.json");
    EXPECT_EQ(o.output, "out.pk3");
    EXPECT_EQ(o.template_archive, "sim.pk3");

    ASSERT_EQ(parse({"random", "4294967295", "--output", "r.pk3", "--difficulty", "hard", "--common", "dir",
                     "--description", "r.json"},
                    o, error),
              track_parse::run)
        << error;
    EXPECT_EQ(o.what, track_options::command::random);
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_EQ(o.difficulty, "hard");
    EXPECT_EQ(o.common_folder, "dir");
    EXPECT_EQ(o.description_output, "r.json");
    ASSERT_EQ(parse({"random", "0", "-o", "r.pk3"}, o, error), track_parse::run) << error;
    EXPECT_EQ(o.seed, 0u);
    EXPECT_EQ(o.difficulty, "easy");

    EXPECT_EQ(o.scale, 1);
    EXPECT_EQ(o.vehicle, "");
    for (const std::vector<const char*>& arguments :
         {std::vector<const char*>{"check", "a.json", "--vehicle", "cars/mine.json"},
          {"build", "a.json", "-o", "x.pk3", "--vehicle=cars/mine.json"},
          {"random", "7", "--vehicle", "cars/mine.json", "-o", "x.pk3"}})
    {
        ASSERT_EQ(parse(arguments, o, error), track_parse::run) << error;
        EXPECT_EQ(o.vehicle, "cars/mine.json");
    }
    for (const auto& [arguments, scale] :
         {std::pair<std::vector<const char*>, double>{{"check", "my.json", "--scale", "0.25"}, 0.25},
          {{"build", "my.json", "-o", "x.pk3", "--scale=4"}, 4},
          {{"random", "7", "--scale", "1.5", "-o", "x.pk3"}, 1.5},
          {{"check", "--scale", "3", "my.json"}, 3}})
    {
        ASSERT_EQ(parse(arguments, o, error), track_parse::run) << error;
        EXPECT_EQ(o.scale, scale);
        EXPECT_EQ(o.description.empty(), o.what == track_options::command::random);
    }

    EXPECT_EQ(parse({"--help"}, o, error), track_parse::help);
    EXPECT_EQ(parse({"build", "x.json", "--help"}, o, error), track_parse::help);
    EXPECT_EQ(parse({"--version"}, o, error), track_parse::version);
    EXPECT_EQ(parse({"random", "3", "--version"}, o, error), track_parse::version);
}

TEST(TrackArguments, BadArgumentsAreRefusedInOneLine)
{
    struct row
    {
        std::vector<const char*> arguments;
        const char* error;
    } const rows[] = {
        {{}, "a command is needed: build, check or random"},
        {{"make", "x.json"}, "unknown command 'make'"},
        {{"check"}, "check needs a description file"},
        {{"check", "a.json", "b.json"}, "unexpected argument 'b.json': check takes a description file"},
        {{"check", "a.json", "-o", "x.pk3"}, "unknown option '--output'"},
        {{"build", "a.json"}, "build needs the archive to write: -o NAME.pk3"},
        {{"build", "a.json", "-o"}, "option --output needs a value"},
        {{"build", "a.json", "-o", ""}, "option --output (-o) needs a file name"},
        {{"build", "a.json", "-o", "x.pk3", "--difficulty", "easy"}, "unknown option '--difficulty'"},
        {{"build", "a.json", "-o", "x.pk3", "--template", "t.pk3", "--common", "dir"},
         "--template and --common both name the shared members"},
        {{"random", "-o", "x.pk3"}, "random needs a seed"},
        {{"random", "seven", "-o", "x.pk3"},
         "the seed must be a whole number from 0 to 4294967295, not 'seven'"},
        {{"random", "4294967296", "-o", "x.pk3"}, "not '4294967296'"},
        {{"random", "-1", "-o", "x.pk3"}, "not '-1'"},
        {{"random", "7"}, "random needs the archive to write"},
        {{"random", "7", "-o", "x.pk3", "--difficulty", "insane"},
         "--difficulty wants easy, medium or hard, not 'insane'"},
        {{"random", "7", "-o", "x.pk3", "--list-tracks"}, "unknown option '--list-tracks'"},
        {{"check", "a\nb.json", "c"}, "unexpected argument 'c'"},
        {{"check", "a.json", "--scale", "0.2"},
         "--scale wants a factor from 0.25 to 4 such as 1.5, not '0.2'"},
        {{"check", "a.json", "--scale", "4.01"}, "not '4.01'"},
        {{"check", "a.json", "--scale", "0"}, "not '0'"},
        {{"check", "a.json", "--scale", "-2"}, "not '-2'"},
        {{"check", "a.json", "--scale", "2e0"}, "not '2e0'"},
        {{"check", "a.json", "--scale", ".5"}, "not '.5'"},
        {{"check", "a.json", "--scale", "2."}, "not '2.'"},
        {{"check", "a.json", "--scale", "1.2.3"}, "not '1.2.3'"},
        {{"check", "a.json", "--scale", "nan"}, "not 'nan'"},
        {{"check", "a.json", "--scale="}, "not ''"},
        {{"check", "a.json", "--scale"}, "option --scale needs a value"},
        {{"check", "a.json", "--vehicle="}, "option --vehicle needs a vehicle's name or a vehicle file"},
    };
    for (const row& r : rows)
    {
        track_options o;
        std::string error;
        EXPECT_EQ(parse(r.arguments, o, error), track_parse::error) << r.error;
        EXPECT_NE(error.find(r.error), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}
}  // namespace
