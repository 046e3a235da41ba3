#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "text/json_reader.h"

namespace
{
TEST(JsonReader, ReadsEveryKindOfValueInTheFilesOrder)
{
    json_value v;
    std::string error;
    ASSERT_TRUE(
        read_json("\xEF\xBB\xBF {\"b\": [1, -2.5e3, 0.125, 1E2], \"a\": \"x\\u00e9\\ud83d\\ude00\\n\\\"\","
                  "\n \"t\": true, \"f\": false, \"n\": null, \"o\": {}, \"e\": []}\n",
                  v, error))
        << error;
    ASSERT_EQ(v.type, json_value::kind::object);
    ASSERT_EQ(v.members.size(), 7u);
    EXPECT_EQ(v.members[0].first, "b");
    EXPECT_EQ(v.members[1].first, "a");
    const json_value& b = *v.find("b");
    ASSERT_EQ(b.items.size(), 4u);
    EXPECT_EQ(b.items[0].number, 1);
    EXPECT_EQ(b.items[1].number, -2500);
    EXPECT_EQ(b.items[1].text, "-2.5e3");
    EXPECT_EQ(b.items[2].number, 0.125);
    EXPECT_EQ(b.items[3].number, 100);
    EXPECT_EQ(v.find("a")->text, "x\xC3\xA9\xF0\x9F\x98\x80\n\"");
    EXPECT_TRUE(v.find("t")->boolean);
    EXPECT_EQ(v.find("f")->type, json_value::kind::boolean);
    EXPECT_EQ(v.find("n")->type, json_value::kind::null);
    EXPECT_EQ(v.find("t")->line, 2);
    EXPECT_EQ(v.find("t")->column, 7);
    EXPECT_EQ(v.find("missing"), nullptr);
}

TEST(JsonReader, NumbersReadBackAsTheDoublesTheyWerePrintedFrom)
{
    // The shortest text of a double reads back as that double, locale or not.
    for (const char* text : {"25.841932763167126", "0.1", "-8700", "1e-300", "179.99999999999997", "5e-324"})
    {
        json_value v;
        std::string error;
        ASSERT_TRUE(read_json(text, v, error)) << text << ": " << error;
        EXPECT_EQ(v.number, std::strtod(text, nullptr)) << text;
    }
}

TEST(JsonReader, RefusesWhatIsNotStrictJsonWithTheLineAndColumn)
{
    struct row
    {
        std::string text;
        const char* error;
    } const rows[] = {
        {"", "line 1, column 1: a value was expected, the text ends"},
        {"  ", "line 1, column 3: a value was expected, the text ends"},
        {"{\"a\": 1,}", "line 1, column 9: '}' after ',': trailing commas are not JSON"},
        {"[1, 2,\n]", "line 2, column 1: ']' after ',': trailing commas are not JSON"},
        {"{\"a\": 1 \"b\": 2}", "line 1, column 9: ',' or '}' was expected in the object, not '\"'"},
        {"[1 2]", "line 1, column 4: ',' or ']' was expected in the array, not '2'"},
        {"{a: 1}", "line 1, column 2: a key in double quotes was expected, not 'a'"},
        {"{'a': 1}", "keys take double quotes in JSON, not single ones"},
        {"['a']", "strings take double quotes in JSON, not single ones"},
        {"{\"a\" 1}", "':' was expected after the key \"a\", not '1'"},
        {"{\"a\": 1, \"a\": 2}", "line 1, column 10: the key \"a\" appears twice in one object"},
        {"[1] x", "line 1, column 5: text after the end of the JSON value"},
        {"// note\n1", "line 1, column 1: comments are not JSON"},
        {"{\"a\": 1 /* x */}", "',' or '}' was expected in the object, not '/'"},
        {"{\n  // x\n}", "line 2, column 3: comments are not JSON"},
        {"NaN", "NaN and Infinity are not JSON numbers"},
        {"[Infinity]", "NaN and Infinity are not JSON numbers"},
        {"+1", "a number starts with a digit or '-' in JSON"},
        {".5", "a number starts with a digit or '-' in JSON"},
        {"01", "a number may not start with a leading zero in JSON"},
        {"-", "line 1, column 2: a digit was expected in the number, not the end of the text"},
        {"1.", "a digit was expected after the decimal point, not the end of the text"},
        {"1e", "a digit was expected in the exponent, not the end of the text"},
        {"1e999", "the number 1e999 is out of the range of a double"},
        {"-1e999", "the number -1e999 is out of the range of a double"},
        {"1e-999", "the number 1e-999 is out of the range of a double"},
        {"0x10", "text after the end of the JSON value"},
        {"tru", "'t' cannot start a value"},
        {"truex", "'t' cannot start a value"},
        {"\"abc", "line 1, column 1: the string is not closed"},
        {"\"a\tb\"", "byte 0x09 in a string: control characters must be escaped"},
        {"\"a\\qb\"", "\\ followed by 'q' is not a JSON escape"},
        {"\"a\\\nb\"", "\\ followed by byte 0x0a is not a JSON escape"},
        {"{\"a\\nb\": 1, \"a\\nb\": 2}", "the key \"a?b\" appears twice in one object"},
        {"\"\\u12G4\"", "four hex digits were expected after \\u, not 'G'"},
        {"\"\\udc00\"", "a \\u escape holds a lone low surrogate"},
        {"\"\\ud800x\"", "a \\u escape holds a high surrogate without its low one"},
        {"\"\xC0\xAF\"", "byte 0xc0 in a string is not UTF-8"},
        {"\"\xED\xA0\x80\"", "byte 0xed in a string is not UTF-8"},
        {"\"\xE2\x82\"", "byte 0xe2 in a string is not UTF-8"},
        {"\"\xF4\x90\x80\x80\"", "byte 0xf4 in a string is not UTF-8"},
        {"\x01", "byte 0x01 cannot start a value"},
        {std::string(json_limits::max_depth + 1, '[') + std::string(json_limits::max_depth + 1, ']'),
         "nested deeper than 64 levels"},
        {std::string(json_limits::max_bytes + 1, ' '), "larger than 4 MiB"},
    };
    for (const row& r : rows)
    {
        json_value v;
        std::string error;
        EXPECT_FALSE(read_json(r.text, v, error)) << r.text;
        EXPECT_NE(error.find(r.error), std::string::npos) << r.text.substr(0, 40) << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(v.type, json_value::kind::null) << "nothing half-read is handed out";
    }
}

TEST(JsonReader, DeepButNotTooDeepIsRead)
{
    json_value v;
    std::string error;
    const int depth = json_limits::max_depth;
    EXPECT_TRUE(read_json(std::string(depth, '[') + std::string(depth, ']'), v, error)) << error;
}
}  // namespace
