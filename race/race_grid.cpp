#include "race/race_grid.h"

#include <cmath>

#include "world/car_contact.h"
#include "world/wall_contact_from_engine.h"

using track_layout::car_pose;

namespace
{
// The heading (degrees, as car_pose keeps it) of a car facing (dx, dz).
float heading_facing(double dx, double dz)
{
    // + 0: never -0 (along +X's line, atan2 of -0).
    return static_cast<float>(std::atan2(-dz, -dx) * 180.0 / 3.14159265358979323846 + 0.0);
}

// The line's point at progress s (mm, any value: taken modulo the length)
// and its direction there (a unit vector along the segment).
void point_on_line(const Ccentre_line& line, double s, double& x, double& z, double& dx, double& dz)
{
    const double length = line.length();
    s = std::fmod(s, length);
    if (s < 0)
        s += length;
    const std::vector<Ccentre_line::point>& p = line.points();
    std::size_t i = 0;
    while (i + 1 < p.size() && line.progress_at(i + 1) <= s)
        ++i;
    const Ccentre_line::point& a = p[i];
    const Ccentre_line::point& b = p[i + 1 < p.size() ? i + 1 : 0];
    const double segment = std::hypot(b.x - a.x, b.z - a.z);
    dx = (b.x - a.x) / segment;
    dz = (b.z - a.z) / segment;
    const double along = s - line.progress_at(i);
    x = a.x + dx * along;
    z = a.z + dz * along;
}
}  // namespace

std::vector<car_pose> race_grid::poses(const car_pose& first, unsigned count, const Ccentre_line* line)
{
    std::vector<car_pose> grid;
    if (count == 0)
        return grid;
    grid.push_back(first);
    const double start = line ? line->project(first.x, first.z).progress : 0;
    for (unsigned n = 2; n <= count; ++n)
    {
        const double back = (n - 1) * spacing_mm;
        double x, z, dx, dz;
        if (line)
            point_on_line(*line, start - back, x, z, dx, dz);
        else
        {
            const double h = first.heading_degrees * 3.14159265358979323846 / 180.0;
            dx = -std::cos(h);
            dz = -std::sin(h);
            x = first.x - dx * back;
            z = first.z - dz * back;
        }
        // Right of the driving direction (dx, dz) is (dz, -dx) in the
        // engine's left-handed frame.
        const double side = n % 2 == 0 ? offset_mm : -offset_mm;
        grid.push_back(
            {static_cast<float>(x + dz * side), static_cast<float>(z - dx * side), heading_facing(dx, dz)});
    }
    return grid;
}

Cwall_contact::footprint race_grid::footprint_at(const car_pose& pose)
{
    irr::core::matrix4 body;
    body.setRotationDegrees(
        irr::core::vector3df(0.f, pose.heading_degrees, track_layout::start_roll_degrees));
    body.setTranslation(irr::core::vector3df(pose.x, track_layout::start_y, pose.z));
    return car_footprint(body);
}

car_pose race_grid::on_line(const car_pose& place, const car_pose& first, const Ccentre_line* line)
{
    // The place's driving direction (dx, dz) and its right, (dz, -dx) in the
    // engine's left-handed frame.
    const double h = place.heading_degrees * 3.14159265358979323846 / 180.0;
    const double dx = -std::cos(h), dz = -std::sin(h);
    double offset;
    if (line)
        offset = line->project(place.x, place.z).offset;
    else
        offset = (place.x - first.x) * dz - (place.z - first.z) * dx;
    return {static_cast<float>(place.x - dz * offset), static_cast<float>(place.z + dx * offset),
            place.heading_degrees};
}

bool race_grid::fits(const std::vector<car_pose>& grid, const Cwall_contact& walls, const Ccentre_line* line,
                     std::string& error)
{
    std::vector<Cwall_contact::footprint> outlines;
    for (const car_pose& pose : grid)
        outlines.push_back(footprint_at(pose));
    for (std::size_t n = 0; n < grid.size(); ++n)
    {
        const std::string where = "car " + std::to_string(n + 1) + "'s place on the grid (" +
                                  std::to_string(static_cast<long>(std::lround(grid[n].x))) + ", " +
                                  std::to_string(static_cast<long>(std::lround(grid[n].z))) + ") mm";
        if (walls.touches(outlines[n]))
        {
            error = "the grid does not fit the track: " + where + " touches a wall";
            return false;
        }
        // A place clear of the walls may still lie beyond one, outside a
        // corridor narrower than the grid's columns: the way across from the
        // line to it meets that wall.
        if (n > 0 && walls.touches_between(footprint_at(on_line(grid[n], grid[0], line)), outlines[n]))
        {
            error = "the grid does not fit the track: " + where + " lies beyond a wall, outside the corridor";
            return false;
        }
        for (std::size_t m = 0; m < n; ++m)
            if (car_contact::touch(outlines[m], outlines[n]))
            {
                error =
                    "the grid does not fit the track: " + where + " overlaps car " + std::to_string(m + 1);
                return false;
            }
    }
    return true;
}
