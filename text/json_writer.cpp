#include "text/json_writer.h"

#include <charconv>
#include <cmath>

std::string json_number_text(double value)
{
    char buffer[40];
    const bool whole = std::fabs(value) < 1e15 && value == std::floor(value);
    const std::to_chars_result r =
        whole ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0)
              : std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::string json_string_text(const std::string& text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (u < 0x20)
        {
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        }
        else
            out += c;
    }
    return out + "\"";
}
