#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <irrlicht.h>

#include "tests/support/null_engine.h"
#include "tests/support/temp_dir.h"
#include "world/Ccentre_line.h"
#include "world/centre_line_from_engine.h"

namespace
{
constexpr double pi = 3.14159265358979323846;

// The header lines of a file with the given points block after them.
std::string with_points(const std::string& points, const std::string& count = "4")
{
    return "redeze-centre-line 1\nname square\nhalf_width_mm 300\npoints " + count + "\n" + points;
}

const std::string square_points = "0 0\n1000 0\n1000 1000\n0 1000\n";

Ccentre_line parse_or_fail(const std::string& text)
{
    std::string error;
    std::optional<Ccentre_line> line = Ccentre_line::parse(text, error);
    EXPECT_TRUE(line.has_value()) << error;
    EXPECT_EQ(error, "");
    if (!line)
        throw std::runtime_error(error);
    return *line;
}

struct bad_file
{
    const char* name;
    std::string text;
    std::string error;
};

void PrintTo(const bad_file& file, std::ostream* out)
{
    *out << file.name;
}

std::vector<bad_file> bad_files()
{
    const std::string good = with_points(square_points + "end\n");
    const std::string l = "centre_line.txt line ";
    return {
        {"Empty", "", l + "1: the file ends before \"redeze-centre-line 1\""},
        {"OnlyComments", "# a\n\n  # b\n", l + "4: the file ends before \"redeze-centre-line 1\""},
        {"TextBeforeTheMagic", "square\n" + good,
         l + "1: expected \"redeze-centre-line 1\", found \"square\""},
        {"WrongMagic", "redeze-centre-lines 1\n",
         l + "1: expected \"redeze-centre-line 1\", found \"redeze-centre-lines 1\""},
        {"MagicWithoutVersion", "redeze-centre-line\n",
         l + "1: expected \"redeze-centre-line 1\", found \"redeze-centre-line\""},
        {"MagicWithTwoVersions", "redeze-centre-line 1 1\n",
         l + "1: expected \"redeze-centre-line 1\", found \"redeze-centre-line 1 1\""},
        {"NewerVersion", "redeze-centre-line 2\n", l + "1: format version 2 is not supported (only 1 is)"},
        {"VersionNotANumber", "redeze-centre-line 1.0\n", l + "1: bad format version \"1.0\""},
        {"NameMissing", "redeze-centre-line 1\nhalf_width_mm 300\n",
         l + "2: expected \"name <name>\", found \"half_width_mm 300\""},
        {"NameInCapitals", "redeze-centre-line 1\nname Square\n",
         l + "2: name \"Square\" is not made of a-z, 0-9, '_' and '-'"},
        {"NameOfTwoWords", "redeze-centre-line 1\nname big square\n",
         l + "2: expected \"name <name>\", found \"name big square\""},
        {"NameNotAscii", "redeze-centre-line 1\nname caf\xc3\xa9\n",
         l + "2: name \"caf??\" is not made of a-z, 0-9, '_' and '-'"},
        {"HalfWidthZero", "redeze-centre-line 1\nname a\nhalf_width_mm 0\n",
         l + "3: half_width_mm \"0\" is not a number in (0, 1e9]"},
        {"HalfWidthNegative", "redeze-centre-line 1\nname a\nhalf_width_mm -300\n",
         l + "3: half_width_mm \"-300\" is not a number in (0, 1e9]"},
        {"HalfWidthInfinite", "redeze-centre-line 1\nname a\nhalf_width_mm inf\n",
         l + "3: half_width_mm \"inf\" is not a number in (0, 1e9]"},
        {"HalfWidthHexadecimal", "redeze-centre-line 1\nname a\nhalf_width_mm 0x10\n",
         l + "3: half_width_mm \"0x10\" is not a number in (0, 1e9]"},
        {"HalfWidthOverflows", "redeze-centre-line 1\nname a\nhalf_width_mm 1e999\n",
         l + "3: half_width_mm \"1e999\" is not a number in (0, 1e9]"},
        {"HalfWidthWithAComma", "redeze-centre-line 1\nname a\nhalf_width_mm 300,5\n",
         l + "3: half_width_mm \"300,5\" is not a number in (0, 1e9]"},
        {"HalfWidthMissing", "redeze-centre-line 1\nname a\npoints 4\n",
         l + "3: expected \"half_width_mm <number>\", found \"points 4\""},
        {"TwoPoints", with_points("", "2"), l + "4: point count \"2\" is not between 3 and 100000"},
        {"TooManyPoints", with_points("", "100001"),
         l + "4: point count \"100001\" is not between 3 and 100000"},
        {"NegativeCount", with_points("", "-4"), l + "4: point count \"-4\" is not between 3 and 100000"},
        {"CountOverflows", with_points("", "99999999999999999999"),
         l + "4: point count \"99999999999999999999\" is not between 3 and 100000"},
        {"CountMissing", "redeze-centre-line 1\nname a\nhalf_width_mm 300\n0 0\n",
         l + "4: expected \"points <count>\", found \"0 0\""},
        {"FewerPointsThanCounted", with_points("0 0\n1000 0\n1000 1000\nend\n"),
         l + "8: \"end\" after 3 of 4 points"},
        {"MorePointsThanCounted", with_points(square_points + "-10 500\nend\n"),
         l + "9: expected \"end\" after 4 points, found \"-10 500\""},
        {"PointOfOneNumber", with_points("0\n"),
         l + "5: expected \"<x> <z> [<half_width>]\" for point 1, found \"0\""},
        {"PointOfFourNumbers", with_points("0 0 1 1\n"),
         l + "5: expected \"<x> <z> [<half_width>]\" for point 1, found \"0 0 1 1\""},
        {"TwoDecimalPoints", with_points("0 1.2.3\n"), l + "5: bad number \"1.2.3\" in point 1"},
        {"LoneSign", with_points("0 0\n+ 0\n"), l + "6: bad number \"+\" in point 2"},
        {"ExponentWithoutDigits", with_points("0 0\n1e 0\n"), l + "6: bad number \"1e\" in point 2"},
        {"LoneDot", with_points("0 0\n. 0\n"), l + "6: bad number \".\" in point 2"},
        {"NotANumber", with_points("0 0\nnan 0\n"), l + "6: bad number \"nan\" in point 2"},
        {"CoordinateTooFar", with_points("0 0\n2e9 0\n"), l + "6: bad number \"2e9\" in point 2"},
        {"TrailingLetters", with_points("0 0\n10mm 0\n"), l + "6: bad number \"10mm\" in point 2"},
        {"RepeatedPoint", with_points("0 0\n1000 0\n1000.0 0\n0 1000\nend\n"),
         l + "7: point 3 repeats the point before it"},
        {"LastPointIsTheFirst", with_points("0 0\n1000 0\n1000 1000\n0 0\nend\n"),
         l + "8: last point 4 repeats the first (the line closes itself)"},
        {"LocalHalfWidthOverTheNominal", with_points("0 0\n1000 0 300.5\n"),
         l + "6: half width \"300.5\" of point 2 is not in (0, half_width_mm]"},
        {"LocalHalfWidthZero", with_points("0 0\n1000 0 0\n"),
         l + "6: half width \"0\" of point 2 is not in (0, half_width_mm]"},
        {"EndWithAWord", with_points(square_points + "end now\n"),
         l + "9: expected \"end\" after 4 points, found \"end now\""},
        {"NoEnd", with_points(square_points), l + "9: the file ends before \"end\""},
        {"EndsAmongThePoints", with_points("0 0\n1000 0\n"),
         l + "7: the file ends before the points (2 of 4)"},
        {"TextAfterEnd", good + "# fine\n\n0 0\n", l + "12: unexpected text after \"end\": \"0 0\""},
        {"NulInANumber", with_points(std::string("0 0\n1000 0", 10) + std::string(1, '\0') + "5\n"),
         l + "6: bad number \"0?5\" in point 2"},
        {"CarriageReturnInsideALine", with_points("0 0\r1000 0\n"),
         l + "5: bad number \"0?1000\" in point 1"},
        {"LongGarbageIsCut", with_points("0 " + std::string(100, 'x') + "\n"),
         l + "5: bad number \"" + std::string(40, 'x') + "...\" in point 1"},
        {"OverTheSizeLimit", "#" + std::string(Ccentre_line::max_bytes, ' ') + "\n" + good,
         "centre_line.txt: " + std::to_string(Ccentre_line::max_bytes + 2 + good.size()) +
             " bytes, over the 4194304-byte limit"},
    };
}

class CentreLineBadFile : public ::testing::TestWithParam<bad_file>
{
};

TEST_P(CentreLineBadFile, GivesNoLineAndOneLineSayingWhereAndWhat)
{
    const bad_file& file = GetParam();
    std::string error = "before";
    const std::optional<Ccentre_line> line = Ccentre_line::parse(file.text, error);
    EXPECT_FALSE(line.has_value());
    EXPECT_EQ(error, file.error);
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, CentreLineBadFile, ::testing::ValuesIn(bad_files()),
                         [](const ::testing::TestParamInfo<bad_file>& info) { return info.param.name; });

// The text never reaches past the view it is given: the same bytes with a
// valid ending beyond the view are still cut short.
TEST(CentreLine, ReadsOnlyWithinItsView)
{
    const std::string text = with_points(square_points + "end\n");
    std::string error;
    EXPECT_FALSE(Ccentre_line::parse(std::string_view(text.data(), text.size() - 2), error));
    EXPECT_EQ(error, "centre_line.txt line 9: expected \"end\" after 4 points, found \"en\"");
    EXPECT_TRUE(Ccentre_line::parse(std::string_view(text.data(), text.size() - 1), error));
}

TEST(CentreLine, ReadsCommentsCrLfTabsAndOptionalWidths)
{
    const Ccentre_line line = parse_or_fail(
        "# written by hand\r\n"
        "\r\n"
        "   # indented comment\n"
        "redeze-centre-line\t1\r\n"
        "name narrows_2-b\n"
        "half_width_mm 3e2\n"
        "# four corners\n"
        "points 4\n"
        "  +0 -0.0  \n"
        "1e3\t0 150\n"
        "# in between\n"
        "1000. 1000 .15e3\n"
        "0 1000\n"
        "end\n"
        "# done\n"
        "\n");
    EXPECT_EQ(line.name(), "narrows_2-b");
    EXPECT_EQ(line.half_width(), 300);
    EXPECT_EQ(line.length(), 4000);
    ASSERT_EQ(line.points().size(), 4u);
    EXPECT_EQ(line.points()[1].x, 1000);
    EXPECT_EQ(line.points()[1].half_width, 150);
    EXPECT_EQ(line.points()[0].half_width, 300);
    EXPECT_EQ(line.points()[2].half_width, 150);
    EXPECT_EQ(line.points()[3].half_width, 300);
    EXPECT_EQ(line.progress_at(2), 2000);
}

TEST(CentreLine, TakesALastLineWithoutNewlineAndExactlyTheSizeLimit)
{
    const std::string good = with_points(square_points + "end");
    EXPECT_EQ(parse_or_fail(good).points().size(), 4u);
    const std::string padded =
        "#" + std::string(Ccentre_line::max_bytes - good.size() - 2, ' ') + "\n" + good;
    ASSERT_EQ(padded.size(), Ccentre_line::max_bytes);
    EXPECT_EQ(parse_or_fail(padded).points().size(), 4u);
}

TEST(CentreLine, TakesTheLargestPointCount)
{
    std::string points;
    for (std::size_t i = 0; i < Ccentre_line::max_points; ++i)
    {
        const double a = 2 * pi * static_cast<double>(i) / Ccentre_line::max_points;
        points += std::to_string(10000 * std::cos(a)) + " " + std::to_string(10000 * std::sin(a)) + "\n";
    }
    const Ccentre_line line = parse_or_fail(with_points(points + "end\n", "100000"));
    EXPECT_NEAR(line.length(), 2 * pi * 10000, 1);
}

// The square's driving direction is +X, +Z, -X, -Z. In the engine's
// left-handed frame the driver's right of (dx, dz) is (dz, -dx): -Z on the
// first side, so the square's outside is on the right.
TEST(CentreLine, ProjectsOnASquare)
{
    const Ccentre_line line = parse_or_fail(with_points(square_points + "end\n"));
    struct expectation
    {
        double x, z;
        double progress, offset;
        std::size_t segment;
    };
    const double corner = std::hypot(100.0, 100.0);
    const expectation cases[] = {
        {500, -100, 500, 100, 0},       // right of the first side
        {500, 100, 500, -100, 0},       // left, inside
        {1100, 500, 1500, 100, 1},      // heading +Z: +X is right
        {500, 1100, 2500, 100, 2},      // heading -X: +Z is right
        {-100, 500, 3500, 100, 3},      // heading -Z: -X is right
        {1100, -100, 1000, corner, 0},  // outside a corner: the corner itself
        {900, 100, 900, -100, 0},       // inside a corner, both sides as near: the first
        {-100, -100, 0, corner, 0},     // outside the start corner: progress 0, not 4000
        {0, 0, 0, 0, 0},                // on the start
        {0, 1, 3999, 0, 3},             // just before the start
    };
    for (const expectation& e : cases)
    {
        const Ccentre_line::projection p = line.project(e.x, e.z);
        EXPECT_NEAR(p.progress, e.progress, 1e-9) << e.x << ", " << e.z;
        EXPECT_NEAR(p.offset, e.offset, 1e-9) << e.x << ", " << e.z;
        EXPECT_NEAR(p.distance, std::fabs(e.offset), 1e-9) << e.x << ", " << e.z;
        EXPECT_EQ(p.segment, e.segment) << e.x << ", " << e.z;
        EXPECT_EQ(p.half_width, 300);
        EXPECT_GE(p.progress, 0);
        EXPECT_LT(p.progress, line.length());
    }
}

// 360 points on a circle of 1000 mm, counter-clockwise in (x, z): heading
// +Z at (1000, 0), whose right is +X, the outside.
TEST(CentreLine, ProjectsOnACircle)
{
    std::string points;
    for (int i = 0; i < 360; ++i)
    {
        const double a = 2 * pi * i / 360;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.17g %.17g\n", 1000 * std::cos(a), 1000 * std::sin(a));
        points += buffer;
    }
    const Ccentre_line line = parse_or_fail(with_points(points + "end\n", "360"));
    const double chord = 2 * 1000 * std::sin(pi / 360);
    EXPECT_NEAR(line.length(), 360 * chord, 1e-6);
    for (int degrees : {0, 45, 90, 181, 359})
    {
        const double a = (degrees + 0.5) * pi / 180;  // middle of a chord
        for (double radius : {1100.0, 900.0})
        {
            const Ccentre_line::projection p = line.project(radius * std::cos(a), radius * std::sin(a));
            EXPECT_NEAR(p.progress, (degrees + 0.5) * chord, 1e-6) << degrees;
            EXPECT_NEAR(p.offset, radius - 1000 * std::cos(pi / 360), 1e-6) << degrees << " " << radius;
        }
    }
}

// Beyond the tip of a sharp left turn the point is outside the turn, on
// the right, though left of the first leg's own line.
TEST(CentreLine, SideAtACornerIsTheMeanDirections)
{
    const Ccentre_line line = parse_or_fail(with_points("0 0\n2000 0\n0 400\nend\n", "3"));
    const Ccentre_line::projection p = line.project(2100, 10);
    EXPECT_NEAR(p.progress, 2000, 1e-9);
    EXPECT_NEAR(p.offset, std::hypot(100.0, 10.0), 1e-9);
}

TEST(CentreLine, HalfWidthVariesLinearlyBetweenPoints)
{
    const Ccentre_line line = parse_or_fail(with_points("0 0 100\n1000 0 300\n1000 1000\n0 1000 200\nend\n"));
    EXPECT_NEAR(line.project(250, -50).half_width, 150, 1e-9);
    EXPECT_NEAR(line.project(1050, 500).half_width, 300, 1e-9);
    EXPECT_NEAR(line.project(500, 1050).half_width, 250, 1e-9);
    EXPECT_NEAR(line.project(-50, 250).half_width, 125, 1e-9);
}

// A narrow stadium: two legs 300 mm apart joined by half circles. From a
// point of the lower leg that is nearer the upper one, only the near search
// stays on the lower leg.
TEST(CentreLine, NearSearchKeepsToItsPartOfTheLine)
{
    std::string points;
    int count = 0;
    auto add = [&](double x, double z)
    {
        points += std::to_string(x) + " " + std::to_string(z) + "\n";
        ++count;
    };
    for (int x = 0; x < 3000; x += 500)
        add(x, 0);
    for (int d = 0; d < 180; d += 10)
        add(3000 + 150 * std::sin(d * pi / 180), 150 - 150 * std::cos(d * pi / 180));
    for (int x = 3000; x > 0; x -= 500)
        add(x, 300);
    for (int d = 0; d < 180; d += 10)
        add(-150 * std::sin(d * pi / 180), 150 + 150 * std::cos(d * pi / 180));
    const Ccentre_line line = parse_or_fail("redeze-centre-line 1\nname stadium\nhalf_width_mm 140\npoints " +
                                            std::to_string(count) + "\n" + points + "end\n");
    const Ccentre_line::projection anywhere = line.project(1200, 160);
    EXPECT_NEAR(anywhere.offset, -140, 1e-6);  // left of the upper leg, heading -X
    EXPECT_GT(anywhere.progress, 3000);
    const Ccentre_line::projection from = line.project(1200, 0);
    ASSERT_EQ(from.segment, 2u);
    const Ccentre_line::projection near = line.project_near(1200, 160, from, 600);
    EXPECT_EQ(near.segment, 2u);
    EXPECT_NEAR(near.progress, 1200, 1e-6);
    EXPECT_NEAR(near.offset, -160, 1e-6);
    // Reaching round the whole line finds the upper leg again.
    EXPECT_NEAR(line.project_near(1200, 160, from, 1e9).offset, -140, 1e-6);
}

// The near search as its contract reads, one whole projection per segment:
// from.segment first, then forwards, then backwards, the first strictly
// nearest winning.
Ccentre_line::projection project_near_by_the_book(const Ccentre_line& line, double x, double z,
                                                  const Ccentre_line::projection& from, double reach)
{
    const std::size_t n = line.points().size();
    const std::size_t segment = from.segment % n;
    auto ahead = [&](double a, double b)
    {
        return b >= a ? b - a : b + line.length() - a;
    };
    Ccentre_line::projection best = line.on_segment(x, z, segment);
    auto consider = [&](std::size_t j)
    {
        const Ccentre_line::projection p = line.on_segment(x, z, j);
        if (p.distance < best.distance)
            best = p;
    };
    std::size_t visited = 1;
    for (std::size_t j = (segment + 1) % n; visited < n && ahead(from.progress, line.progress_at(j)) <= reach;
         j = (j + 1) % n, ++visited)
        consider(j);
    for (std::size_t j = (segment + n - 1) % n;
         visited < n && ahead(j + 1 == n ? 0 : line.progress_at(j + 1), from.progress) <= reach;
         j = (j + n - 1) % n, ++visited)
        consider(j);
    return best;
}

bool same_bits(const Ccentre_line::projection& a, const Ccentre_line::projection& b)
{
    return std::memcmp(&a.progress, &b.progress, sizeof(double)) == 0 &&
           std::memcmp(&a.offset, &b.offset, sizeof(double)) == 0 &&
           std::memcmp(&a.half_width, &b.half_width, sizeof(double)) == 0 &&
           std::memcmp(&a.distance, &b.distance, sizeof(double)) == 0 && a.segment == b.segment;
}

// The near search answers bit for bit as the contract's plain loop, also at
// corners (where two segments' feet differ in the last bits), on a segment's
// own line, and where two parts of the line are equally near.
TEST(CentreLine, NearSearchEqualsThePlainLoop)
{
    std::string circle, zigzag, far_circle;
    for (int i = 0; i < 90; ++i)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.17g %.17g\n", 1000 * std::cos(2 * pi * i / 90),
                      1000 * std::sin(2 * pi * i / 90));
        circle += buffer;
        // Far from the origin, where the rounding of the coordinates is
        // some 1e-7 mm.
        std::snprintf(buffer, sizeof buffer, "%.17g %.17g\n", 5e8 + 1000 * std::cos(2 * pi * i / 90),
                      -7e8 + 1000 * std::sin(2 * pi * i / 90));
        far_circle += buffer;
    }
    for (int i = 0; i < 40; ++i)
        zigzag += std::to_string(i * 100) + " " + std::to_string(i % 2 ? 37.5 : -12.25) + "\n";
    for (int i = 39; i >= 0; --i)
        zigzag += std::to_string(i * 100 + 3) + " " + std::to_string(i % 2 ? 400.0 : 500.0) + "\n";
    const Ccentre_line lines[] = {
        parse_or_fail(with_points(square_points + "end\n")),
        parse_or_fail(with_points(circle + "end\n", "90")),
        parse_or_fail(with_points(zigzag + "end\n", "80")),
        parse_or_fail(with_points("0 0\n2000 0\n0 400\nend\n", "3")),
        parse_or_fail(with_points(far_circle + "end\n", "90")),
    };
    std::mt19937 random(5);
    auto uniform = [&](double low, double high)
    {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    int compared = 0;
    for (const Ccentre_line& line : lines)
    {
        const std::vector<Ccentre_line::point>& points = line.points();
        for (int k = 0; k < 4000; ++k)
        {
            // Near the line, at a corner, or on a segment's own line beyond it.
            const Ccentre_line::point& a = points[random() % points.size()];
            const Ccentre_line::point& b = points[random() % points.size()];
            double x = a.x + uniform(-600, 600), z = a.z + uniform(-600, 600);
            if (k % 4 == 1)
                x = a.x, z = a.z;
            else if (k % 8 == 3)  // far away
                x = a.x + uniform(-1e7, 1e7), z = a.z + uniform(-1e7, 1e7);
            else if (k % 4 == 2)
            {
                const double t = uniform(-1, 2);
                x = a.x + t * (b.x - a.x);
                z = a.z + t * (b.z - a.z);
            }
            const Ccentre_line::projection from =
                line.project(a.x + uniform(-50, 50), a.z + uniform(-50, 50));
            const double reach = k % 5 == 0 ? 1e12 : uniform(0, 1500);
            const Ccentre_line::projection fast = line.project_near(x, z, from, reach);
            const Ccentre_line::projection plain = project_near_by_the_book(line, x, z, from, reach);
            ASSERT_TRUE(same_bits(fast, plain))
                << "(" << x << ", " << z << ") from segment " << from.segment << " reach " << reach
                << ": segment " << fast.segment << " vs " << plain.segment;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 20000);
}

// The member through the engine's file system, from a mounted folder.
class CentreLineFromEngine : public ::testing::Test
{
protected:
    void SetUp() override { device.reset(quiet_null_device()); }

    centre_line_member load(const std::string& bytes, const char* name = "centre_line.txt")
    {
        folder.write(name, bytes);
        irr::io::IFileSystem* files = device->getFileSystem();
        EXPECT_TRUE(files->addFileArchive(folder.path().c_str(), true, true, irr::io::EFAT_FOLDER));
        return load_centre_line(files);
    }

    Ctemp_dir folder;
    ref<irr::IrrlichtDevice> device;
};

TEST_F(CentreLineFromEngine, LoadsTheMember)
{
    const centre_line_member member = load(with_points(square_points + "end\n"));
    EXPECT_EQ(member.status, centre_line_member::state::loaded);
    ASSERT_TRUE(member.line.has_value());
    EXPECT_EQ(member.line->name(), "square");
    EXPECT_EQ(member.error, "");
}

TEST_F(CentreLineFromEngine, AbsentIsNotAnError)
{
    const centre_line_member member = load("anything", "other.txt");
    EXPECT_EQ(member.status, centre_line_member::state::absent);
    EXPECT_FALSE(member.line.has_value());
    EXPECT_EQ(member.error, "");
    EXPECT_EQ(load_centre_line(nullptr).status, centre_line_member::state::absent);
}

TEST_F(CentreLineFromEngine, MalformedGivesItsOneLine)
{
    const centre_line_member member = load(with_points(square_points));
    EXPECT_EQ(member.status, centre_line_member::state::malformed);
    EXPECT_FALSE(member.line.has_value());
    EXPECT_EQ(member.error, "centre_line.txt line 9: the file ends before \"end\"");
}

TEST_F(CentreLineFromEngine, OverTheSizeLimitIsMalformedUnread)
{
    const centre_line_member member = load(std::string(Ccentre_line::max_bytes + 1, '#'));
    EXPECT_EQ(member.status, centre_line_member::state::malformed);
    EXPECT_EQ(member.error, "centre_line.txt: 4194305 bytes, over the 4194304-byte limit");
}
}  // namespace
