#include "options/vary_file.h"

#include <charconv>
#include <cstring>
#include <iterator>

#include "files/input_file.h"
#include "options/option_values.h"

namespace
{
// A recursive-descent reader of the one shape a vary file has: an object
// whose members are a string, a number or an array of two numbers. Each
// fault stops it with the place where it was found.
class Cvary_reader
{
public:
    explicit Cvary_reader(std::string_view text) : in(text) {}

    bool read(vary_request& out, std::string& error)
    {
        std::string preset = "none";
        bool preset_given = false;
        struct member
        {
            vary_parameter parameter;
            variation_range range;
        };
        std::vector<member> members;
        bool seen[vary_parameter_count] = {};

        blank();
        if (!expect('{', "a vary file is one JSON object: '{' expected"))
            return fail(error);
        blank();
        if (peek() == '}')
            ++at;
        else
            for (;;)
            {
                std::string name;
                const std::size_t name_at = at;
                if (!string(name))
                    return fail(error);
                blank();
                if (!expect(':', "':' expected after the member's name"))
                    return fail(error);
                blank();
                if (name == "preset")
                {
                    if (preset_given)
                        return fail_at(name_at, "\"preset\" is given twice", error);
                    preset_given = true;
                    const std::size_t value_at = at;
                    if (!string(preset))
                        return fail(error);
                    variation_ranges unused;
                    if (!preset_ranges(preset, unused))
                        return fail_at(value_at, "no preset '" + printable(preset) + "' (" + presets() + ")",
                                       error);
                }
                else
                {
                    vary_parameter parameter;
                    if (!find_parameter(name, parameter))
                        return fail_at(
                            name_at, "no parameter '" + printable(name) + "' (" + parameters() + ")", error);
                    if (seen[static_cast<int>(parameter)])
                        return fail_at(name_at, "'" + name + "' is given twice", error);
                    seen[static_cast<int>(parameter)] = true;
                    variation_range range;
                    if (!value(range))
                        return fail(error);
                    members.push_back({parameter, range});
                }
                blank();
                if (peek() == ',')
                {
                    ++at;
                    blank();
                    continue;
                }
                if (!expect('}', "',' or '}' expected"))
                    return fail(error);
                break;
            }
        blank();
        if (at != in.size())
        {
            problem = "nothing may follow the object";
            return fail(error);
        }

        variation_ranges ranges;
        preset_ranges(preset, ranges);
        for (const member& m : members)
            ranges[m.parameter] = m.range;
        if (!check_ranges(ranges, error))
            return false;
        out.preset = preset;
        out.file.clear();
        out.ranges = ranges;
        return true;
    }

private:
    static std::string presets()
    {
        std::string list;
        for (const std::string& name : preset_names())
            list += (list.empty() ? "" : ", ") + name;
        return "the presets are " + list;
    }

    static std::string parameters()
    {
        std::string list;
        for (int i = 0; i < vary_parameter_count; ++i)
            list += (i ? ", " : "") + std::string(parameter_info(static_cast<vary_parameter>(i)).name);
        return "the parameters are " + list;
    }

    char peek() const { return at < in.size() ? in[at] : '\0'; }

    void blank()
    {
        while (at < in.size() && (in[at] == ' ' || in[at] == '\t' || in[at] == '\n' || in[at] == '\r'))
            ++at;
    }

    bool expect(char c, const char* message)
    {
        if (peek() == c && at < in.size())
        {
            ++at;
            return true;
        }
        problem = message;
        return false;
    }

    bool string(std::string& out)
    {
        if (!expect('"', "a string in double quotes expected"))
            return false;
        out.clear();
        for (; at < in.size(); ++at)
        {
            const unsigned char c = static_cast<unsigned char>(in[at]);
            if (c == '"')
            {
                ++at;
                return true;
            }
            if (c == '\\')
            {
                problem = "escapes are not accepted in a vary file's strings";
                return false;
            }
            if (c < 0x20 || c > 0x7e)
            {
                problem = "a string may hold printable ASCII characters only";
                return false;
            }
            out += static_cast<char>(c);
        }
        problem = "the string is not closed";
        return false;
    }

    // JSON's number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number(double& out)
    {
        const std::size_t start = at;
        const auto digits = [this]
        {
            const std::size_t from = at;
            while (at < in.size() && in[at] >= '0' && in[at] <= '9')
                ++at;
            return at - from;
        };
        if (peek() == '-')
            ++at;
        if (peek() == '0')
            ++at;
        else if (digits() == 0)
        {
            at = start;
            problem = "a number or [low, high] expected";
            return false;
        }
        if (peek() == '.')
        {
            ++at;
            if (digits() == 0)
            {
                problem = "a digit expected after the decimal point";
                return false;
            }
        }
        if (peek() == 'e' || peek() == 'E')
        {
            ++at;
            if (peek() == '+' || peek() == '-')
                ++at;
            if (digits() == 0)
            {
                problem = "a digit expected in the exponent";
                return false;
            }
        }
        // from_chars: the C locale's reading whatever the process's locale.
        const std::from_chars_result r = std::from_chars(in.data() + start, in.data() + at, out);
        if (r.ec != std::errc() || r.ptr != in.data() + at)
        {
            at = start;
            problem = "the number is out of range";
            return false;
        }
        return true;
    }

    bool value(variation_range& range)
    {
        if (peek() != '[')
        {
            double fixed;
            if (!number(fixed))
                return false;
            range = {fixed, fixed};
            return true;
        }
        ++at;
        blank();
        if (!number(range.low))
            return false;
        blank();
        if (!expect(',', "a range is [low, high]: ',' expected"))
            return false;
        blank();
        if (!number(range.high))
            return false;
        blank();
        return expect(']', "a range is [low, high]: ']' expected");
    }

    bool fail(std::string& error) const { return fail_at(at, problem, error); }

    bool fail_at(std::size_t where, const std::string& message, std::string& error) const
    {
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < where && i < in.size(); ++i)
        {
            if (in[i] == '\n')
            {
                ++line;
                column = 1;
            }
            else
                ++column;
        }
        error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
        return false;
    }

    std::string_view in;
    std::size_t at = 0;
    std::string problem;
};

std::string shortest(double value, bool whole)
{
    char text[32];
    const std::to_chars_result r =
        whole ? std::to_chars(text, text + sizeof text, static_cast<long long>(value))
              : std::to_chars(text, text + sizeof text, static_cast<irr::f32>(value));
    return std::string(text, r.ptr);
}

template <class Each>
std::string each_value(const car_variation& variation, Each each)
{
    std::string text;
    for (int i = 0; i < vary_parameter_count; ++i)
    {
        const vary_parameter p = static_cast<vary_parameter>(i);
        const vary_parameter_info& info = parameter_info(p);
        text += each(i == 0, info.name, shortest(parameter_value(variation, p), info.whole));
    }
    return text;
}
}  // namespace

bool read_vary_text(std::string_view text, vary_request& request, std::string& error)
{
    if (text.size() > vary_file_max_bytes)
    {
        error = "larger than " + std::to_string(vary_file_max_bytes / 1024) + " KiB";
        return false;
    }
    return Cvary_reader(text).read(request, error);
}

bool read_vary_file(const std::string& path, vary_request& request, std::string& error)
{
    const std::string prefix = "vary file '" + printable(path) + "': ";
    // Opened without waiting (a FIFO nobody writes is refused, not waited
    // on), and one byte past the limit is enough to refuse it.
    std::string text, detail;
    const input_fault fault = read_input_file(path, vary_file_max_bytes, text, detail);
    if (fault == input_fault::not_a_file)
    {
        error = prefix + "cannot be read: it is " + detail + ", not a file";
        return false;
    }
    if (fault == input_fault::too_large)
    {
        error = prefix + "larger than " + std::to_string(vary_file_max_bytes / 1024) + " KiB";
        return false;
    }
    if (fault != input_fault::none)
    {
        error = prefix + input_fault_text(fault, detail, vary_file_max_bytes);
        return false;
    }
    if (!read_vary_text(text, request, error))
    {
        error = prefix + error;
        return false;
    }
    request.file = path;
    return true;
}

double vary_value_decimal(const car_variation& variation, vary_parameter parameter)
{
    const std::string text = shortest(parameter_value(variation, parameter), parameter_info(parameter).whole);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string vary_values_json(const car_variation& variation)
{
    return each_value(variation, [](bool first, const char* name, const std::string& value)
                      { return (first ? "\"" : ", \"") + std::string(name) + "\": " + value; });
}

std::string vary_values_text(const car_variation& variation)
{
    return each_value(variation, [](bool first, const char* name, const std::string& value)
                      { return (first ? "" : " ") + std::string(name) + "=" + value; });
}
