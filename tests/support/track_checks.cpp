#include "tests/support/track_checks.h"

#include <utility>

using point = Ctrack_design::point;

const std::vector<const char*> track_archive_members = {"kaz.xml",
                                                        "font20.png",
                                                        "font68.png",
                                                        "black.bmp",
                                                        "white.bmp",
                                                        "green.bmp",
                                                        "red.bmp",
                                                        "beton cire 2.bmp",
                                                        "bordure v2.STL",
                                                        "ligne noire v2.STL",
                                                        "ligne blanche v2.STL",
                                                        "arche.STL",
                                                        "ligne.STL",
                                                        "centre_line.txt"};

namespace
{
bool segments_cross(const point& a, const point& b, const point& c, const point& d)
{
    const auto orient = [](const point& p, const point& q, const point& r)
    {
        return (q.x - p.x) * (r.z - p.z) - (q.z - p.z) * (r.x - p.x);
    };
    const double d1 = orient(c, d, a), d2 = orient(c, d, b), d3 = orient(a, b, c), d4 = orient(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}
}  // namespace

int ring_crossings(const std::vector<std::vector<point>>& rings)
{
    std::vector<std::pair<point, point>> segments;
    for (const std::vector<point>& ring : rings)
        for (std::size_t i = 0; i < ring.size(); ++i)
            segments.push_back({ring[i], ring[(i + 1) % ring.size()]});
    int crossings = 0;
    for (std::size_t i = 0; i < segments.size(); ++i)
        for (std::size_t j = i + 1; j < segments.size(); ++j)
            crossings +=
                segments_cross(segments[i].first, segments[i].second, segments[j].first, segments[j].second);
    return crossings;
}

void PrintTo(const track_entry& entry, std::ostream* out)
{
    *out << entry.name;
}
