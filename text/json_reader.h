#ifndef REDEZE_TEXT_JSON_READER_H
#define REDEZE_TEXT_JSON_READER_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// A small strict JSON reader (RFC 8259) for files that come from outside:
// the track descriptions. It accepts exactly the grammar of the RFC and
// refuses, with the line and column of the fault, everything else that
// lenient readers let through: comments, trailing commas, single quotes,
// NaN and Infinity, leading zeros or '+', bare words, a number too large
// for a double, control characters and invalid UTF-8 in strings, lone
// surrogates in \u escapes, a key that appears twice in one object, and
// anything after the value. A UTF-8 byte order mark at the very start is
// skipped (the RFC allows a reader to ignore it; some editors write one).
//
// Numbers are converted with std::from_chars: correctly rounded and never
// the locale's decimal comma, so a number printed with 17 significant
// digits reads back as the same double on every build. Nesting deeper than
// max_depth and texts longer than max_bytes are refused before they can
// exhaust the stack or the memory.
struct json_value
{
    enum class kind
    {
        null,
        boolean,
        number,
        string,
        array,
        object
    };

    kind type = kind::null;
    bool boolean = false;
    double number = 0;
    // A string's text (UTF-8, escapes resolved); a number's text as written,
    // for messages that quote it.
    std::string text;
    std::vector<json_value> items;                            // an array's, in order
    std::vector<std::pair<std::string, json_value>> members;  // an object's, in the file's order
    // Where the value starts in the text, both from 1 (columns in bytes).
    int line = 0;
    int column = 0;

    // The member of an object named key, or null.
    const json_value* find(const std::string& key) const;
};

// The name of a kind as messages use it: "a number", "an object", ...
const char* json_kind_name(json_value::kind type);

namespace json_limits
{
constexpr std::size_t max_bytes = 4u << 20;
constexpr int max_depth = 64;
}  // namespace json_limits

// A string of the file as a one-line message may quote it: control
// characters as '?', and at most 60 bytes (then "...").
std::string json_shown(const std::string& text);

// Reads text as one JSON value. False with one line in error, e.g.
// "line 3, column 14: ',' before '}': trailing commas are not JSON".
bool read_json(const std::string& text, json_value& out, std::string& error);

#endif
