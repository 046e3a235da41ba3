#include "tests/support/track_checks.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include <gtest/gtest.h>

#include "design/track_description.h"
#include "design/track_plan.h"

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

const std::vector<track_entry>& builtin_tracks()
{
    static const std::vector<track_entry> tracks = []
    {
        std::vector<track_entry> found;
        std::vector<std::filesystem::path> files;
        for (const auto& file :
             std::filesystem::directory_iterator(std::string(REDEZE_SOURCE_DIR) + "/assets/tracks"))
            if (file.path().extension() == ".json")
                files.push_back(file.path());
        std::sort(
            files.begin(), files.end(),
            [](const std::filesystem::path& a, const std::filesystem::path& b)
            { return std::make_pair(a.stem() != "default", a) < std::make_pair(b.stem() != "default", b); });
        for (const std::filesystem::path& path : files)
        {
            std::ifstream in(path, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            track_description description;
            track_plan plan;
            std::string error;
            if (!read_track_description(text, description, error) || !plan_track(description, plan, error))
            {
                ADD_FAILURE() << path << ": " << error;
                continue;
            }
            found.push_back({plan.name, plan.description, plan.layout});
        }
        return found;
    }();
    return tracks;
}

std::string track_test_name(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return out;
}
