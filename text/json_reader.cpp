#include "text/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <unordered_set>

namespace
{
// A fault found while reading: the reader stops at the first one.
struct json_fault
{
    std::size_t at;
    std::string what;
};

class parser
{
public:
    explicit parser(const std::string& text) : text(text)
    {
        line_starts.push_back(0);
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n')
                line_starts.push_back(i + 1);
    }

    bool read(json_value& out, json_fault& fault)
    {
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            at = 3;
        skip_blanks();
        if (!value(out, 0))
        {
            fault = failure;
            return false;
        }
        skip_blanks();
        if (at != text.size())
        {
            fault = {at, "text after the end of the JSON value"};
            return false;
        }
        return true;
    }

    // Line and column (from 1, in bytes) of an offset.
    void position(std::size_t offset, int& line, int& column) const
    {
        const std::size_t index =
            static_cast<std::size_t>(std::upper_bound(line_starts.begin(), line_starts.end(), offset) -
                                     line_starts.begin()) -
            1;
        line = static_cast<int>(index + 1);
        column = static_cast<int>(offset - line_starts[index] + 1);
    }

private:
    bool fail(std::size_t where, const std::string& what)
    {
        failure = {where, what};
        return false;
    }

    // What stands at an offset, for messages.
    std::string shown(std::size_t where) const
    {
        if (where >= text.size())
            return "the end of the text";
        const unsigned char c = static_cast<unsigned char>(text[where]);
        if (c < 0x20 || c >= 0x7f)
        {
            const char* digits = "0123456789abcdef";
            return std::string("byte 0x") + digits[c >> 4] + digits[c & 15];
        }
        return std::string("'") + static_cast<char>(c) + "'";
    }

    void skip_blanks()
    {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
    }

    void mark(json_value& v, std::size_t where) const { position(where, v.line, v.column); }

    bool value(json_value& out, int depth)
    {
        if (depth >= json_limits::max_depth)
            return fail(at, "nested deeper than " + std::to_string(json_limits::max_depth) + " levels");
        mark(out, at);
        if (at >= text.size())
            return fail(at, "a value was expected, the text ends");
        const char c = text[at];
        if (c == '{')
            return object(out, depth);
        if (c == '[')
            return array(out, depth);
        if (c == '"')
        {
            out.type = json_value::kind::string;
            return string(out.text);
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return number(out);
        if (word("true"))
        {
            out.type = json_value::kind::boolean;
            out.boolean = true;
            return true;
        }
        if (word("false"))
        {
            out.type = json_value::kind::boolean;
            out.boolean = false;
            return true;
        }
        if (word("null"))
        {
            out.type = json_value::kind::null;
            return true;
        }
        if (c == '\'')
            return fail(at, "strings take double quotes in JSON, not single ones");
        if (c == '/')
            return fail(at, "comments are not JSON");
        if (c == '+' || c == '.')
            return fail(at, "a number starts with a digit or '-' in JSON");
        if (text.compare(at, 3, "NaN") == 0 || text.compare(at, 8, "Infinity") == 0)
            return fail(at, "NaN and Infinity are not JSON numbers");
        return fail(at, shown(at) + " cannot start a value");
    }

    bool word(const char* w)
    {
        const std::string s(w);
        if (text.compare(at, s.size(), s) != 0)
            return false;
        const std::size_t end = at + s.size();
        if (end < text.size() &&
            ((text[end] >= 'a' && text[end] <= 'z') || (text[end] >= 'A' && text[end] <= 'Z') ||
             (text[end] >= '0' && text[end] <= '9') || text[end] == '_'))
            return false;
        at = end;
        return true;
    }

    bool object(json_value& out, int depth)
    {
        out.type = json_value::kind::object;
        ++at;
        skip_blanks();
        if (at < text.size() && text[at] == '}')
        {
            ++at;
            return true;
        }
        // The keys so far: a file of many keys is refused as fast as a short one.
        std::unordered_set<std::string> keys;
        for (;;)
        {
            skip_blanks();
            if (at >= text.size() || text[at] != '"')
            {
                if (at < text.size() && text[at] == '}')
                    return fail(at, "'}' after ',': trailing commas are not JSON");
                if (at < text.size() && text[at] == '/')
                    return fail(at, "comments are not JSON");
                if (at < text.size() && text[at] == '\'')
                    return fail(at, "keys take double quotes in JSON, not single ones");
                return fail(at, "a key in double quotes was expected, not " + shown(at));
            }
            const std::size_t key_at = at;
            std::string key;
            if (!string(key))
                return false;
            if (!keys.insert(key).second)
                return fail(key_at, "the key \"" + json_shown(key) + "\" appears twice in one object");
            skip_blanks();
            if (at >= text.size() || text[at] != ':')
                return fail(at,
                            "':' was expected after the key \"" + json_shown(key) + "\", not " + shown(at));
            ++at;
            skip_blanks();
            out.members.emplace_back(key, json_value());
            if (!value(out.members.back().second, depth + 1))
                return false;
            skip_blanks();
            if (at < text.size() && text[at] == ',')
            {
                ++at;
                continue;
            }
            if (at < text.size() && text[at] == '}')
            {
                ++at;
                return true;
            }
            return fail(at, "',' or '}' was expected in the object, not " + shown(at));
        }
    }

    bool array(json_value& out, int depth)
    {
        out.type = json_value::kind::array;
        ++at;
        skip_blanks();
        if (at < text.size() && text[at] == ']')
        {
            ++at;
            return true;
        }
        for (;;)
        {
            skip_blanks();
            if (at < text.size() && text[at] == ']')
                return fail(at, "']' after ',': trailing commas are not JSON");
            out.items.emplace_back();
            if (!value(out.items.back(), depth + 1))
                return false;
            skip_blanks();
            if (at < text.size() && text[at] == ',')
            {
                ++at;
                continue;
            }
            if (at < text.size() && text[at] == ']')
            {
                ++at;
                return true;
            }
            return fail(at, "',' or ']' was expected in the array, not " + shown(at));
        }
    }

    bool digits(std::size_t& i) const
    {
        const std::size_t first = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i > first;
    }

    bool number(json_value& out)
    {
        const std::size_t first = at;
        std::size_t i = at;
        if (text[i] == '-')
            ++i;
        if (i < text.size() && text[i] == '0')
        {
            ++i;
            if (i < text.size() && text[i] >= '0' && text[i] <= '9')
                return fail(first, "a number may not start with a leading zero in JSON");
        }
        else if (!digits(i))
            return fail(i, "a digit was expected in the number, not " + shown(i));
        if (i < text.size() && text[i] == '.')
        {
            ++i;
            if (!digits(i))
                return fail(i, "a digit was expected after the decimal point, not " + shown(i));
        }
        if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
        {
            ++i;
            if (i < text.size() && (text[i] == '+' || text[i] == '-'))
                ++i;
            if (!digits(i))
                return fail(i, "a digit was expected in the exponent, not " + shown(i));
        }
        out.type = json_value::kind::number;
        out.text = text.substr(first, i - first);
        const std::from_chars_result r = std::from_chars(text.data() + first, text.data() + i, out.number);
        if (r.ec == std::errc::result_out_of_range || (r.ec == std::errc() && !std::isfinite(out.number)))
            return fail(first, "the number " + out.text + " is out of the range of a double");
        if (r.ec != std::errc() || r.ptr != text.data() + i)
            return fail(first, "the number " + out.text + " cannot be read");
        at = i;
        return true;
    }

    static void append_utf8(std::string& out, std::uint32_t code)
    {
        if (code < 0x80)
            out += static_cast<char>(code);
        else if (code < 0x800)
        {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool hex4(std::size_t i, std::uint32_t& code)
    {
        code = 0;
        for (std::size_t k = 0; k < 4; ++k)
        {
            if (i + k >= text.size())
                return fail(i + k, "four hex digits were expected after \\u");
            const char c = text[i + k];
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (d < 0)
                return fail(i + k, "four hex digits were expected after \\u, not " + shown(i + k));
            code = code * 16 + static_cast<std::uint32_t>(d);
        }
        return true;
    }

    // One UTF-8 sequence at i, checked as RFC 3629 says (no overlong forms,
    // no surrogates, nothing past U+10FFFF); its length, 0 when invalid.
    std::size_t utf8_length(std::size_t i) const
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n;
        std::uint32_t code;
        if (c >= 0xC2 && c <= 0xDF)
        {
            n = 2;
            code = c & 0x1F;
        }
        else if (c >= 0xE0 && c <= 0xEF)
        {
            n = 3;
            code = c & 0x0F;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            n = 4;
            code = c & 0x07;
        }
        else
            return 0;
        if (i + n > text.size())
            return 0;
        for (std::size_t k = 1; k < n; ++k)
        {
            const unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80)
                return 0;
            code = (code << 6) | (t & 0x3F);
        }
        const std::uint32_t smallest = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return 0;
        return n;
    }

    bool string(std::string& out)
    {
        const std::size_t opening = at;
        ++at;
        out.clear();
        for (;;)
        {
            if (at >= text.size())
                return fail(opening, "the string is not closed");
            const unsigned char c = static_cast<unsigned char>(text[at]);
            if (c == '"')
            {
                ++at;
                return true;
            }
            if (c < 0x20)
                return fail(at, shown(at) + " in a string: control characters must be escaped");
            if (c == '\\')
            {
                if (!escape(out))
                    return false;
                continue;
            }
            if (c < 0x80)
            {
                out += static_cast<char>(c);
                ++at;
                continue;
            }
            const std::size_t n = utf8_length(at);
            if (n == 0)
                return fail(at, shown(at) + " in a string is not UTF-8");
            out.append(text, at, n);
            at += n;
        }
    }

    bool escape(std::string& out)
    {
        const std::size_t backslash = at;
        if (at + 1 >= text.size())
            return fail(at, "the string is not closed");
        const char e = text[at + 1];
        at += 2;
        switch (e)
        {
        case '"':
            out += '"';
            return true;
        case '\\':
            out += '\\';
            return true;
        case '/':
            out += '/';
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
        {
            std::uint32_t code;
            if (!hex4(at, code))
                return false;
            at += 4;
            if (code >= 0xDC00 && code <= 0xDFFF)
                return fail(backslash, "a \\u escape holds a lone low surrogate");
            if (code >= 0xD800 && code <= 0xDBFF)
            {
                std::uint32_t low;
                if (text.compare(at, 2, "\\u") != 0 || !hex4(at + 2, low) || low < 0xDC00 || low > 0xDFFF)
                    return fail(backslash, "a \\u escape holds a high surrogate without its low one");
                at += 6;
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            append_utf8(out, code);
            return true;
        }
        default:
            return fail(backslash, "\\ followed by " + shown(at - 1) + " is not a JSON escape");
        }
    }

    const std::string& text;
    // Offsets at which each line begins: positions in O(log n), not a scan.
    std::vector<std::size_t> line_starts;
    std::size_t at = 0;
    json_fault failure{0, ""};
};
}  // namespace

std::string json_shown(const std::string& text)
{
    const std::size_t longest = 60;
    std::string shown = text.substr(0, longest);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return text.size() > longest ? shown + "..." : shown;
}

const json_value* json_value::find(const std::string& key) const
{
    for (const auto& member : members)
        if (member.first == key)
            return &member.second;
    return nullptr;
}

const char* json_kind_name(json_value::kind type)
{
    switch (type)
    {
    case json_value::kind::null:
        return "null";
    case json_value::kind::boolean:
        return "true or false";
    case json_value::kind::number:
        return "a number";
    case json_value::kind::string:
        return "a string";
    case json_value::kind::array:
        return "an array";
    case json_value::kind::object:
        return "an object";
    }
    return "a value";
}

bool read_json(const std::string& text, json_value& out, std::string& error)
{
    out = json_value();
    if (text.size() > json_limits::max_bytes)
    {
        error = "larger than " + std::to_string(json_limits::max_bytes >> 20) + " MiB";
        return false;
    }
    parser p(text);
    json_fault fault{0, ""};
    if (p.read(out, fault))
        return true;
    int line, column;
    p.position(fault.at, line, column);
    error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + fault.what;
    out = json_value();
    return false;
}
