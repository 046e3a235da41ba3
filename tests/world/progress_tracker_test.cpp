#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "design/Ctrack_design.h"
#include "world/Ccentre_line.h"
#include "world/Cprogress_tracker.h"

namespace
{
constexpr double pi = 3.14159265358979323846;

struct xz
{
    double x, z;
};

Ccentre_line line_through(const std::vector<xz>& points, double half_width)
{
    std::string text = "redeze-centre-line 1\nname test\nhalf_width_mm " + std::to_string(half_width) +
                       "\npoints " + std::to_string(points.size()) + "\n";
    for (const xz& p : points)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.17g %.17g\n", p.x, p.z);
        text += buffer;
    }
    std::string error;
    std::optional<Ccentre_line> line = Ccentre_line::parse(text + "end\n", error);
    if (!line)
        throw std::runtime_error(error);
    return *line;
}

// The archive's track as its centre line file will describe it: the design's
// samples (3 degree chords on the arcs).
Ccentre_line design_line(const Ctrack_design& design)
{
    std::vector<xz> points;
    for (const Ctrack_design::sample& s : design.samples())
        points.push_back({s.position.x, s.position.z});
    return line_through(points, design.half_width());
}

// A 4 m square driven +X, +Z, -X, -Z from the origin.
Ccentre_line square()
{
    return line_through({{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}}, 300);
}

// Two legs 300 mm apart, lower one driven +X, joined by half circles of
// 150 mm: the two sides of a narrow loop with a 20 mm wall between.
Ccentre_line stadium()
{
    std::vector<xz> points;
    for (int x = 0; x < 3000; x += 500)
        points.push_back({double(x), 0});
    for (int d = 0; d < 180; d += 10)
        points.push_back({3000 + 150 * std::sin(d * pi / 180), 150 - 150 * std::cos(d * pi / 180)});
    for (int x = 3000; x > 0; x -= 500)
        points.push_back({double(x), 300});
    for (int d = 0; d < 180; d += 10)
        points.push_back({-150 * std::sin(d * pi / 180), 150 + 150 * std::cos(d * pi / 180)});
    return line_through(points, 140);
}

// One lap of the design at 7 m/s in 16 ms frames (112 mm), weaving across
// the corridor by up to 500 mm, forwards or backwards; the last frame stops
// short of the lap by less than 112 mm, the centre-line distance driven is
// in driven.
double drive_lap(const Ctrack_design& design, const Ccentre_line& line, double direction, double& driven)
{
    auto place = [&](double s)
    {
        const Ctrack_design::sample at = design.at(s);
        const double offset = 500 * std::sin(s / 3000);
        return xz{at.position.x + offset * at.dir_z, at.position.z - offset * at.dir_x};
    };
    const double start = design.length() / 3;
    xz car = place(start);
    Cprogress_tracker tracker(line, car.x, car.z);
    for (driven = 112; driven + 112 <= design.length(); driven += 112)
    {
        car = place(start + direction * driven);
        tracker.update(car.x, car.z);
    }
    driven -= 112;
    return tracker.progress();
}

TEST(ProgressTracker, AFullLapIsAboutTheLength)
{
    const Ctrack_design design;
    const Ccentre_line line = design_line(design);
    double driven = 0;
    const double lap = drive_lap(design, line, 1, driven);
    // The chords are a little shorter than the arcs.
    EXPECT_NEAR(lap, driven * line.length() / design.length(), 0.001 * line.length());
    EXPECT_GT(lap, 0.99 * line.length());
}

TEST(ProgressTracker, ALapBackwardsIsMinusTheLength)
{
    const Ctrack_design design;
    const Ccentre_line line = design_line(design);
    double driven = 0;
    const double lap = drive_lap(design, line, -1, driven);
    EXPECT_NEAR(lap, -driven * line.length() / design.length(), 0.001 * line.length());
}

// Round and round a 150 mm circle over the start (the lap gate): the
// progress goes back and forth across the wrap and adds up to nothing.
TEST(ProgressTracker, CirclingOverTheStartAddsNothing)
{
    const Ctrack_design design;
    const Ccentre_line line = design_line(design);
    const xz start{line.points()[0].x, line.points()[0].z};
    // The line runs straight along X there.
    ASSERT_NEAR(line.points()[1].z, start.z, 1e-6);
    Cprogress_tracker tracker(line, start.x + 150, start.z);
    double largest = 0;
    for (int step = 1; step <= 20 * 36; ++step)
    {
        const double a = step * 2 * pi / 36;
        tracker.update(start.x + 150 * std::cos(a), start.z + 150 * std::sin(a));
        largest = std::max(largest, std::fabs(tracker.progress()));
    }
    EXPECT_NEAR(tracker.progress(), 0, 1e-6);
    // From one side of the circle to the other along the line, and no more.
    EXPECT_LE(largest, 300 + 1e-6);
}

// Along the lower leg of the narrow loop, 160 mm towards the upper one: the
// upper leg's centre line is nearer (140 mm) yet far along the line.
TEST(ProgressTracker, HairpinKeepsToItsOwnLeg)
{
    const Ccentre_line line = stadium();
    // The whole line's nearest point is on the upper leg, more than 2 m on.
    ASSERT_GT(line.project(1000, 160).progress, 3000);
    Cprogress_tracker tracker(line, 200, 0);
    for (double z = 10; z <= 160; z += 10)
        tracker.update(200, z);
    for (double x = 300; x <= 2500; x += 100)
    {
        tracker.update(x, 160);
        EXPECT_NEAR(tracker.where().progress, x, 1e-6) << x;
        EXPECT_NEAR(tracker.where().offset, -160, 1e-6) << x;
    }
    EXPECT_NEAR(tracker.progress(), 2300, 1e-6);
}

TEST(ProgressTracker, ATeleportAddsNothing)
{
    const Ccentre_line line = square();
    Cprogress_tracker tracker(line, 1000, 0);
    for (double x = 1100; x <= 2000; x += 100)
        tracker.update(x, 0);
    EXPECT_NEAR(tracker.progress(), 1000, 1e-9);
    // Across the square to the opposite side, half a lap on.
    EXPECT_EQ(tracker.update(2000, 4000), 0);
    EXPECT_NEAR(tracker.progress(), 1000, 1e-9);
    EXPECT_NEAR(tracker.where().progress, 10000, 1e-9);
    // Driving on from there counts from there (that side is driven -X).
    tracker.update(1900, 4000);
    EXPECT_NEAR(tracker.progress(), 1100, 1e-9);
}

// A short hop through the wall of the narrow loop, well within a frame's
// reach: the car is then far from its own leg and near the other one, 3 m
// further along the line; the hop adds nothing.
TEST(ProgressTracker, ACutThroughAWallAddsNothing)
{
    const Ccentre_line line = stadium();
    Cprogress_tracker tracker(line, 1000, 0);
    tracker.update(1000, 140);
    const double before = tracker.progress();
    EXPECT_EQ(tracker.update(1000, 300), 0);
    EXPECT_EQ(tracker.progress(), before);
    EXPECT_GT(tracker.where().progress, 3000);
}

// Near the tip of a sharp V, a 1 mm step across the bisector moves the
// nearest point from one leg to the other, 1000 mm further along the line:
// the frame adds at most 2 mm.
TEST(ProgressTracker, AFrameAddsAtMostTwiceTheDistanceMoved)
{
    // A corridor wide enough for the near search to see both legs.
    const Ccentre_line line = line_through({{0, 0}, {2000, 0}, {0, 400}}, 600);
    // The bisector of the tip at (2000, 0), 500 mm back from it.
    const double x = 1500, bisector_z = 500 * std::tan(std::atan(0.2) / 2);
    Cprogress_tracker tracker(line, x, bisector_z - 0.5);
    ASSERT_NEAR(tracker.where().progress, 1500, 1e-9);
    const double added = tracker.update(x, bisector_z + 0.5);
    EXPECT_NEAR(tracker.where().progress, 2500, 1);
    EXPECT_NEAR(added, 2, 1e-9);
}

TEST(ProgressTracker, LapProgressCountsFromTheMark)
{
    const Ccentre_line line = square();
    Cprogress_tracker tracker(line, 0, 0);
    for (double x = 100; x <= 3000; x += 100)
        tracker.update(x, 0);
    tracker.mark_lap();
    EXPECT_EQ(tracker.lap_progress(), 0);
    for (double x = 2900; x >= 2000; x -= 100)
        tracker.update(x, 0);
    EXPECT_NEAR(tracker.lap_progress(), -1000, 1e-9);
    EXPECT_NEAR(tracker.progress(), 2000, 1e-9);
}

TEST(ProgressTracker, IgnoresPositionsThatAreNotFinite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Ccentre_line line = square();
    Cprogress_tracker unplaced(line, nan, 0);
    EXPECT_EQ(unplaced.update(100, nan), 0);
    EXPECT_EQ(unplaced.update(100, 0), 0);  // placed here
    EXPECT_NEAR(unplaced.update(300, 0), 200, 1e-9);
    EXPECT_EQ(unplaced.update(std::numeric_limits<double>::infinity(), 0), 0);
    EXPECT_NEAR(unplaced.update(400, 0), 100, 1e-9);
}
}  // namespace
