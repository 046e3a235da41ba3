#include "session/trace_line.h"

#include <cstdio>

std::string trace_header()
{
    return "time_ms,x_mm,z_mm,heading_deg,speed_mm_s,left_mm,right_mm,front_mm,top_mm,progress_mm,lateral_mm,"
           "lap,"
           "contact\n";
}

std::string trace_line(const trace_sample& s)
{
    char line[320];
    char along[96] = ",";
    if (s.has_centre_line)
        std::snprintf(along, sizeof along, "%.1f,%.1f", s.progress_mm, s.lateral_mm);
    // The program never sets a locale, so printf's C locale writes the point.
    std::snprintf(line, sizeof line, "%u,%.3f,%.3f,%.4f,%.3f,%.3f,%.3f,%.3f,%.3f,%s,%u,%d\n",
                  static_cast<unsigned>(s.time_ms), static_cast<double>(s.x), static_cast<double>(s.z),
                  static_cast<double>(s.heading_degrees), static_cast<double>(s.speed),
                  static_cast<double>(s.left), static_cast<double>(s.right), static_cast<double>(s.front),
                  static_cast<double>(s.top), along, static_cast<unsigned>(s.laps), s.contact ? 1 : 0);
    return line;
}
