#include "record/trace_line.h"

#include "text/decimal_text.h"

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
