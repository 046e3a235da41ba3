#include "record/trace_line.h"

#include "text/decimal_text.h"

namespace
{
// A name as one word of the facts line.
std::string one_word(const std::string& name)
{
    std::string word = name.empty() ? "_" : name;
    for (char& c : word)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        if (!plain)
            c = '_';
    }
    return word;
}

std::string shown(std::string_view text)
{
    std::string s(text.substr(0, 40));
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return text.size() > 40 ? s + "..." : s;
}
}  // namespace

std::string trace_facts_line(const trace_facts& facts)
{
    static const char digits[] = "0123456789abcdef";
    std::string walls(16, '0');
    for (int i = 0; i < 16; ++i)
        walls[15 - i] = digits[(facts.walls >> (4 * i)) & 0xf];
    return "# track=" + one_word(facts.track) + " walls=" + walls + " vehicle=" + one_word(facts.vehicle) +
           "\n";
}

bool read_trace_facts(std::string_view words, trace_facts& facts, bool& has_walls, std::string& error)
{
    has_walls = false;
    while (!words.empty())
    {
        const std::size_t blank = words.find(' ');
        const std::string_view word = words.substr(0, blank);
        words = blank == std::string_view::npos ? std::string_view() : words.substr(blank + 1);
        if (word.empty())
            continue;
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos || equals == 0)
        {
            error = "the facts line's word '" + shown(word) + "' is not KEY=VALUE";
            return false;
        }
        const std::string_view key = word.substr(0, equals), value = word.substr(equals + 1);
        if (key == "track")
            facts.track = std::string(value);
        else if (key == "vehicle")
            facts.vehicle = std::string(value);
        else if (key == "walls")
        {
            std::uint64_t read = 0;
            bool hex = value.size() == 16;
            for (char c : value)
            {
                const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
                hex = hex && digit >= 0;
                read = read << 4 | static_cast<std::uint64_t>(digit & 0xf);
            }
            if (!hex)
            {
                error = "the facts line's walls '" + shown(value) + "' are not 16 hex digits";
                return false;
            }
            facts.walls = read;
            has_walls = true;
        }
    }
    return true;
}

std::string trace_header()
{
    return "time_ms,x_mm,z_mm,heading_deg,speed_mm_s,left_mm,right_mm,front_mm,top_mm,progress_mm,lateral_mm,"
           "lap,"
           "contact\n";
}

std::size_t write_trace_line(char* out, const frame_record& s, bool has_centre_line)
{
    // printf's bytes ("%.3f" and so on) in the "C" locale, without printf.
    char* p = write_unsigned(out, s.time_ms);
    // The single-precision fields through the fast path of the same bytes.
    const auto field = [&p](float value)
    {
        *p++ = ',';
        p = write_fixed_float<3>(p, value);
    };
    field(s.x);
    field(s.z);
    *p++ = ',';
    p = write_fixed_float<4>(p, s.heading_degrees);
    field(s.speed);
    field(s.left);
    field(s.right);
    field(s.front);
    field(s.top);
    if (has_centre_line)
    {
        *p++ = ',';
        p = write_fixed(p, s.progress_mm, 1);
        *p++ = ',';
        p = write_fixed(p, s.lateral_mm, 1);
    }
    else
    {
        *p++ = ',';
        *p++ = ',';
    }
    *p++ = ',';
    p = write_unsigned(p, s.laps);
    *p++ = ',';
    *p++ = s.contact ? '1' : '0';
    *p++ = '\n';
    return static_cast<std::size_t>(p - out);
}

std::string trace_line(const frame_record& frame, bool has_centre_line)
{
    char line[max_trace_line_chars];
    return std::string(line, write_trace_line(line, frame, has_centre_line));
}
