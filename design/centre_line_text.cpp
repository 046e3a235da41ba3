#include "design/centre_line_text.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <vector>

namespace
{
// Closer points than this are one point: printed with three decimals they
// could come out equal, which the format forbids.
const double same_point_mm = 0.01;

struct line_point
{
    double x, z, half_width;
};

// Fixed notation with three decimals (micrometres), never a locale's comma,
// never "-0.000".
void append_number(std::string& out, double value)
{
    char buffer[64];
    const double rounded = std::round(value * 1000) / 1000;
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, rounded == 0 ? 0.0 : rounded,
                                                 std::chars_format::fixed, 3);
    assert(r.ec == std::errc());
    out.append(buffer, r.ptr);
}

bool same_point(const line_point& a, const line_point& b)
{
    return std::hypot(a.x - b.x, a.z - b.z) < same_point_mm;
}
}  // namespace

bool valid_track_name(const std::string& name)
{
    if (name.empty())
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

std::string centre_line_text(const Ctrack_design& design, const std::string& name)
{
    assert(valid_track_name(name));

    // The samples in the driving direction, turned round so that the start
    // pose's projection comes first.
    const double start = design.progress(Ctrack_design::start_x, Ctrack_design::start_z);
    const Ctrack_design::sample first = design.at(start);
    std::vector<line_point> points{{first.position.x, first.position.z, first.half_width_mm}};
    const std::vector<Ctrack_design::sample>& samples = design.samples();
    std::size_t begin = 0;
    while (begin < samples.size() && samples[begin].progress_mm <= start)
        ++begin;
    for (std::size_t k = 0; k < samples.size(); ++k)
    {
        const Ctrack_design::sample& s = samples[(begin + k) % samples.size()];
        const line_point p{s.position.x, s.position.z, s.half_width_mm};
        if (!same_point(p, points.back()) && !same_point(p, points.front()))
            points.push_back(p);
    }

    const bool widths = design.min_half_width() != design.max_half_width();
    std::string out;
    out += "# REDeze track centre line, written by redeze-track from the track's description.\n";
    out += "# World mm on the floor (x, z), in the driving direction from the start;\n";
    out += widths ? "# third column: the corridor's local half width, mm.\n"
                  : "# the corridor's half width is the same everywhere.\n";
    out += "redeze-centre-line 1\n";
    out += "name " + name + "\n";
    out += "half_width_mm ";
    append_number(out, design.max_half_width());
    out += "\npoints " + std::to_string(points.size()) + "\n";
    for (const line_point& p : points)
    {
        append_number(out, p.x);
        out += ' ';
        append_number(out, p.z);
        if (widths)
        {
            out += ' ';
            append_number(out, p.half_width);
        }
        out += '\n';
    }
    out += "end\n";
    return out;
}
