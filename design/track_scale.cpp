#include "design/track_scale.h"

#include <cassert>
#include <charconv>
#include <cmath>

namespace
{
namespace limits = description_limits;

// A number as the messages show it: its shortest exact form, whole numbers
// without an exponent, never a locale's comma.
std::string shown(double value)
{
    char buffer[40];
    const bool whole = std::fabs(value) < 1e15 && value == std::floor(value);
    const std::to_chars_result r =
        whole ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0)
              : std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

// Multiplies the lengths, each checked against its range in the format.
class scaler
{
public:
    scaler(double factor, std::string& error) : factor(factor), error(error) {}

    // value times the factor into out; false when that leaves [low, high]
    // (low itself too when low_open). where: "line 9: piece 3: " or "" for
    // a key of the file's own.
    bool length(double value, const std::string& where, const std::string& key, double low, double high,
                double& out, bool low_open = false)
    {
        const double scaled = value * factor;
        if (scaled < low || scaled > high || (low_open && scaled == low))
        {
            error = where + key + " " + shown(value) + " scaled by " + shown(factor) + " is " +
                    shown(scaled) + ", out of range (" + (low_open ? "above " : "") + shown(low) + " to " +
                    shown(high) + ")";
            return false;
        }
        out = scaled;
        return true;
    }

    bool coordinate(double value, const std::string& where, const std::string& key, double& out)
    {
        return length(value, where, key, -limits::max_coordinate_mm, limits::max_coordinate_mm, out);
    }

    bool floor_point(const track_description::floor_point& p, const std::string& key,
                     track_description::floor_point& out)
    {
        return coordinate(p.x_mm, key + ": ", "x_mm", out.x_mm) &&
               coordinate(p.z_mm, key + ": ", "z_mm", out.z_mm);
    }

    bool pose(const track_description::pose& p, const std::string& key, track_description::pose& out)
    {
        return coordinate(p.x_mm, key + ": ", "x_mm", out.x_mm) &&
               coordinate(p.z_mm, key + ": ", "z_mm", out.z_mm);
    }

private:
    const double factor;
    std::string& error;
};

std::string line_of(int line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what + ": ";
}
}  // namespace

bool scale_track_description(const track_description& d, double factor, track_description& out,
                             std::string& error)
{
    assert(factor >= track_scale_limits::min_factor && factor <= track_scale_limits::max_factor);
    out = d;
    scaler s(factor, error);
    if (!s.length(d.width_mm, "", "width_mm", limits::min_width_mm, limits::max_width_mm, out.width_mm))
        return false;
    if (!d.from_points && !s.pose(d.origin, "origin", out.origin))
        return false;
    for (std::size_t i = 0; i < d.pieces.size(); ++i)
    {
        const track_description::piece& p = d.pieces[i];
        track_description::piece& q = out.pieces[i];
        const std::string where = line_of(p.line, "piece " + std::to_string(i + 1));
        // A closing straight's length is solved on the scaled track; a
        // width of 0 keeps the one before.
        if ((p.radius_mm > 0 && !s.length(p.radius_mm, where, "radius_mm", limits::min_radius_mm,
                                          limits::max_radius_mm, q.radius_mm)) ||
            (p.radius_mm == 0 && !p.closing &&
             !s.length(p.straight_mm, where, "straight_mm", 0, limits::max_straight_mm, q.straight_mm,
                       true)) ||
            (p.width_mm > 0 && !s.length(p.width_mm, where, "width_mm", limits::min_width_mm,
                                         limits::max_width_mm, q.width_mm)))
            return false;
    }
    for (std::size_t i = 0; i < d.points.size(); ++i)
    {
        const track_description::centre_point& p = d.points[i];
        track_description::centre_point& q = out.points[i];
        const std::string where = line_of(p.line, "point " + std::to_string(i + 1));
        if (!s.coordinate(p.x_mm, where, "x_mm", q.x_mm) || !s.coordinate(p.z_mm, where, "z_mm", q.z_mm) ||
            (p.width_mm > 0 && !s.length(p.width_mm, where, "width_mm", limits::min_width_mm,
                                         limits::max_width_mm, q.width_mm)))
            return false;
    }
    return (!d.has_start || s.pose(d.start, "start", out.start)) &&
           (!d.has_arch || s.floor_point(d.arch, "arch", out.arch)) &&
           (!d.has_start_line || s.floor_point(d.start_line, "start_line", out.start_line)) &&
           (!d.has_finish_line || s.floor_point(d.finish_line, "finish_line", out.finish_line));
}
