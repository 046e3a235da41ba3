#include "app/telemetry_line.h"

#include "text/decimal_text.h"

using namespace irr;

namespace
{
// Six decimals of the widened value, as printf's "%0.6f" wrote them.
char* put_fixed(char* out, f32 value)
{
    out = write_fixed_float<6>(out, value);
    *out = ';';
    return out + 1;
}

char* put_unsigned(char* out, u32 value)
{
    out = write_unsigned(out, value);
    *out = ';';
    return out + 1;
}
}  // namespace

std::size_t write_telemetry_line(char* line, const telemetry_values& v)
{
    char* end = line;
    end = put_unsigned(end, v.laps);
    end = put_unsigned(end, v.time_ms);
    end = put_fixed(end, v.speed / 1000.f);
    end = put_fixed(end, v.acceleration / 1000.f);
    end = put_fixed(end, (v.yaw_rate * v.speed) / 1000.f);
    end = put_fixed(end, v.throttle_command);
    end = put_fixed(end, v.steering_command);
    end = put_fixed(end, v.left / 10.f);
    end = put_fixed(end, v.right / 10.f);
    end = put_fixed(end, v.front / 10.f);
    end = put_fixed(end, v.top / 10.f);
    *end++ = '\r';
    *end++ = '\n';
    return static_cast<std::size_t>(end - line);
}

core::stringc format_telemetry_line(const telemetry_values& v)
{
    // Written on the stack, then copied once into the returned string.
    char line[max_telemetry_line_chars];
    return core::stringc(line, static_cast<u32>(write_telemetry_line(line, v)));
}
