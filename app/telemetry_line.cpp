#include "app/telemetry_line.h"

#include <cstdio>

using namespace irr;

namespace
{
// "%0.6f" of the widened value. snprintf follows the C locale, which this
// program never changes from "C"; a ',' is still mended to '.' so the file
// stays readable if a host application did change it.
void append_fixed(core::stringc& line, f32 value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.6f", static_cast<double>(value));
    for (char* c = buffer; *c; ++c)
        if (*c == ',')
            *c = '.';
    line += buffer;
    line += ";";
}

void append_unsigned(core::stringc& line, u32 value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(value));
    line += buffer;
    line += ";";
}
}  // namespace

core::stringc format_telemetry_line(const telemetry_values& v)
{
    core::stringc line;
    line.reserve(160);
    append_unsigned(line, v.laps);
    append_unsigned(line, v.time_ms);
    append_fixed(line, v.speed / 1000.f);
    append_fixed(line, v.acceleration / 1000.f);
    append_fixed(line, (v.yaw_rate * v.speed) / 1000.f);
    append_fixed(line, v.throttle_command);
    append_fixed(line, v.steering_command);
    append_fixed(line, v.left / 10.f);
    append_fixed(line, v.right / 10.f);
    append_fixed(line, v.front / 10.f);
    append_fixed(line, v.top / 10.f);
    line += "\r\n";
    return line;
}
