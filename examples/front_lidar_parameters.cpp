#include "examples/front_lidar_parameters.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <set>

using irr::f32;

namespace
{
struct field
{
    const char* name;
    f32 front_lidar_parameters::*member;
    bool zero_allowed;  // else the value must be > 0
};

const field fields[] = {
    {"steering_gain", &front_lidar_parameters::steering_gain, false},
    {"filter_time_constant", &front_lidar_parameters::filter_time_constant, false},
    {"top_speed", &front_lidar_parameters::top_speed, false},
    {"corner_speed", &front_lidar_parameters::corner_speed, false},
    {"braking", &front_lidar_parameters::braking, false},
    {"front_margin", &front_lidar_parameters::front_margin, true},
    {"speed_per_steering", &front_lidar_parameters::speed_per_steering, true},
    {"speed_gain", &front_lidar_parameters::speed_gain, false},
};

bool is_separator(char c)
{
    return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string known_names()
{
    std::string list;
    for (const field& f : fields)
        list += (list.empty() ? "" : ", ") + std::string(f.name);
    return list;
}

// One "name=value" pair into parameters.
bool read_pair(const std::string& pair, front_lidar_parameters& parameters, std::set<std::string>& seen,
               std::string& error)
{
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos)
    {
        error = "'" + pair + "' is not name=value";
        return false;
    }
    const std::string name = pair.substr(0, equals);
    const std::string value = pair.substr(equals + 1);
    const field* found = nullptr;
    for (const field& f : fields)
        if (name == f.name)
            found = &f;
    if (!found)
    {
        error = "unknown parameter '" + name + "' (known: " + known_names() + ")";
        return false;
    }
    if (!seen.insert(name).second)
    {
        error = "parameter '" + name + "' is given twice";
        return false;
    }
    // from_chars, not strtod: the decimal point must not depend on the
    // locale of the program that loads the plug-in. Read as a float, so
    // that "0.0022" gives the bits of the literal 0.0022f.
    f32 number = 0.f;
    const char* const end = value.data() + value.size();
    const std::from_chars_result read = std::from_chars(value.data(), end, number);
    if (value.empty() || read.ec != std::errc() || read.ptr != end || !std::isfinite(number))
    {
        error = "parameter '" + name + "': '" + value + "' is not a finite number";
        return false;
    }
    if (number < 0 || (number == 0 && !found->zero_allowed))
    {
        error =
            "parameter '" + name + "' must be " + (found->zero_allowed ? ">= 0" : "> 0") + ", not " + value;
        return false;
    }
    parameters.*(found->member) = number;
    return true;
}
}  // namespace

bool parse_front_lidar_parameters(const char* text, front_lidar_parameters& parameters, std::string& error)
{
    if (!text)
        return true;
    front_lidar_parameters read = parameters;
    std::set<std::string> seen;
    const std::size_t length = std::strlen(text);
    std::size_t i = 0;
    while (i < length)
    {
        if (is_separator(text[i]))
        {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < length && !is_separator(text[j]))
            ++j;
        if (!read_pair(std::string(text + i, j - i), read, seen, error))
            return false;
        i = j;
    }
    parameters = read;
    return true;
}
