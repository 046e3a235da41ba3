#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "design/Ctrack_design.h"
#include "design/centre_line_text.h"
#include "tests/support/track_checks.h"
#include "world/track_layout.h"

namespace
{
const double pi = 3.14159265358979323846;

struct parsed_line
{
    std::string name;
    double half_width = 0;
    std::vector<double> x, z, width;  // width empty when the lines have two numbers
    std::string error;                // empty when the text follows the format
};

// A strict number: what strtod reads, the whole word, finite.
bool number(const std::string& word, double& value)
{
    if (word.empty() || word.find_first_not_of("0123456789.-+eE") != std::string::npos)
        return false;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return *end == '\0' && std::isfinite(value);
}

// The format as docs/centre_line.md states it, read as strictly as the
// simulator's reader must: a second implementation to hold the writer to.
parsed_line parse(const std::string& text)
{
    parsed_line out;
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    std::string line;
    if (text.empty() || text.back() != '\n')
        out.error = "no final line feed";
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (line.find('\t') != std::string::npos || line.find("  ") != std::string::npos)
            out.error = "odd spacing: " + line;
        lines.push_back(w);
    }
    const auto fail = [&](const std::string& why)
    {
        if (out.error.empty())
            out.error = why;
        return out;
    };
    if (lines.size() < 4 || lines[0] != std::vector<std::string>{"redeze-centre-line", "1"})
        return fail("no magic");
    if (lines[1].size() != 2 || lines[1][0] != "name" || !valid_track_name(lines[1][1]))
        return fail("bad name");
    out.name = lines[1][1];
    if (lines[2].size() != 2 || lines[2][0] != "half_width_mm" || !number(lines[2][1], out.half_width) ||
        out.half_width <= 0)
        return fail("bad half width");
    double n = 0;
    if (lines[3].size() != 2 || lines[3][0] != "points" || !number(lines[3][1], n) || n < 3 || n > 100000)
        return fail("bad point count");
    if (lines.size() != 4 + static_cast<std::size_t>(n) + 1 ||
        lines.back() != std::vector<std::string>{"end"})
        return fail("count or end");
    const std::size_t columns = lines[4].size();
    for (std::size_t i = 4; i < lines.size() - 1; ++i)
    {
        double x = 0, z = 0, w = 0;
        if (lines[i].size() != columns || (columns != 2 && columns != 3) || !number(lines[i][0], x) ||
            !number(lines[i][1], z) || (columns == 3 && (!number(lines[i][2], w) || w <= 0)))
            return fail("bad point line " + std::to_string(i));
        if (!out.x.empty() && x == out.x.back() && z == out.z.back())
            return fail("repeated point");
        out.x.push_back(x);
        out.z.push_back(z);
        if (columns == 3)
            out.width.push_back(w);
    }
    return out;
}

TEST(CentreLineText, DefaultTrackStartsAtTheStartPoseAndEndsAtTheDesignOrigin)
{
    // The default track's first piece starts 100 mm behind the start pose:
    // that sample comes last, the start pose's projection first.
    const Ctrack_design design;
    const std::string text = centre_line_text(design, "default");
    const std::string head = "redeze-centre-line 1\nname default\nhalf_width_mm 800.000\npoints ";
    const std::size_t magic = text.find("redeze-centre-line");
    ASSERT_NE(magic, std::string::npos);
    EXPECT_EQ(text.substr(magic, head.size()), head);
    for (std::size_t at = 0; at < magic; at = text.find('\n', at) + 1)
        EXPECT_EQ(text[at], '#') << "only comments before the magic";
    EXPECT_NE(text.find("\n8600.000 -5000.000\n"), std::string::npos);
    const std::string tail = "\n8700.000 -5000.000\nend\n";
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    const parsed_line line = parse(text);
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(line.x.front(), track_layout::start_x);
    EXPECT_EQ(line.z.front(), track_layout::start_z);
    EXPECT_TRUE(line.width.empty()) << "one width everywhere";
    EXPECT_EQ(line.x.size(), design.samples().size() + 1);
}

TEST(CentreLineText, NumbersAreFixedThreeDecimalsWithoutNegativeZero)
{
    // A circle round the origin, started at the start pose's side: many
    // coordinates near zero whose rounding must not print "-0.000".
    const double r = 2000;
    const Ctrack_design circle({{0, r, 360}}, {0, -r}, 180, 500);
    const std::string text = centre_line_text(circle, "circle_1");
    EXPECT_EQ(text.find("-0.000"), std::string::npos);
    const std::regex point_line("-?[0-9]+\\.[0-9]{3} -?[0-9]+\\.[0-9]{3}");
    std::istringstream in(text);
    int point_lines = 0;
    for (std::string l; std::getline(in, l);)
        point_lines += std::regex_match(l, point_line);
    const parsed_line line = parse(text);
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(line.name, "circle_1");
    // 120 samples 3 degrees apart and the start pose's projection between two.
    EXPECT_EQ(line.x.size(), 121u);
    EXPECT_EQ(point_lines, 121);
    for (std::size_t i = 0; i < line.x.size(); ++i)
        EXPECT_NEAR(std::hypot(line.x[i], line.z[i]), r, 1e-3) << i;
}

TEST(CentreLineText, PerPointWidthsAppearOnlyWhereTheWidthChanges)
{
    // A right-hand circle with a straight on which the corridor narrows from
    // 600 to 400 mm half width and widens again on the next piece.
    const Ctrack_design narrowing(
        {{1000, 0, 0, 400}, {1000, 0, 0, 600}, {0, 1000, 180}, {2000, 0, 0}, {0, 1000, 180}},
        {track_layout::start_x, track_layout::start_z}, 180, 600);
    const parsed_line line = parse(centre_line_text(narrowing, "narrow"));
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(line.half_width, 600);
    ASSERT_EQ(line.width.size(), line.x.size());
    EXPECT_EQ(line.width[0], 600);
    EXPECT_EQ(line.x[1], track_layout::start_x - 1000);
    EXPECT_EQ(line.width[1], 400);
    EXPECT_EQ(line.width[2], 600);
    for (std::size_t i = 0; i < line.x.size(); ++i)
        EXPECT_NEAR(line.width[i], narrowing.half_width_at(narrowing.progress(line.x[i], line.z[i])), 1e-3);
}

class CentreLineOfTrack : public ::testing::TestWithParam<track_entry>
{
};

TEST_P(CentreLineOfTrack, FollowsTheDesignInTheDrivingDirectionInChordsOfAtMost3Degrees)
{
    const track_entry& entry = GetParam();
    const Ctrack_design design(entry.layout);
    const parsed_line line = parse(centre_line_text(design, entry.name));
    ASSERT_EQ(line.error, "") << entry.name;
    EXPECT_EQ(line.name, entry.name);
    EXPECT_NEAR(line.half_width, design.max_half_width(), 1e-3);
    EXPECT_EQ(line.width.empty(), design.min_half_width() == design.max_half_width());
    EXPECT_EQ(line.x.front(), track_layout::start_x);
    EXPECT_EQ(line.z.front(), track_layout::start_z);

    const std::size_t n = line.x.size();
    const double start = design.progress(line.x[0], line.z[0]);
    double length = 0, turn = 0, previous_progress = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        // On the centre line, progress from the start growing.
        const Ctrack_design::projection p = design.project(line.x[i], line.z[i]);
        EXPECT_NEAR(p.offset_mm, 0, 1e-3) << i;
        if (i > 0)
        {
            const double progress = std::fmod(p.progress_mm - start + design.length(), design.length());
            EXPECT_GT(progress, previous_progress) << i;
            previous_progress = progress;
        }

        const std::size_t j = (i + 1) % n, k = (i + 2) % n;
        const double ax = line.x[j] - line.x[i], az = line.z[j] - line.z[i];
        const double bx = line.x[k] - line.x[j], bz = line.z[k] - line.z[j];
        length += std::hypot(ax, az);
        const double between = std::atan2(ax * bz - az * bx, ax * bx + az * bz) * 180 / pi;
        // Printed to the micrometre: a 60 mm chord's direction is off by
        // up to about 0.002 degrees.
        EXPECT_LE(std::fabs(between), Ctrack_design::max_step_degrees + 0.01) << i;
        turn += between;
    }
    // Chords a little shorter than the arcs; one full turn, to the right
    // (in x-z axes a right turn lowers the angle).
    EXPECT_LE(length, design.length() + 1e-3);
    EXPECT_GT(length, design.length() * 0.999);
    EXPECT_NEAR(turn, -360, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CentreLineOfTrack, ::testing::ValuesIn(builtin_tracks()),
                         [](const ::testing::TestParamInfo<track_entry>& info)
                         { return track_test_name(info.param.name); });

}  // namespace
