#include "vehicle_tool/comparison_plot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A log and a vehicle that differ by known amounts: speeds 1 and 2 m/s,
// yaw rates -0.5 and 0.5 rad/s, paths along y = 0 and y = 1 m.
comparison_input known(bool path)
{
    comparison_input in;
    in.title = "known";
    for (int k = 0; k <= 100; ++k)
    {
        in.time_s.push_back(0.1 * k);
        in.log_speed.push_back(1);
        in.vehicle_speed.push_back(2);
        in.log_yaw_rate.push_back(-0.5);
        in.vehicle_yaw_rate.push_back(0.5);
        in.log_x.push_back(0.1 * k);
        in.log_y.push_back(0);
        in.vehicle_x.push_back(0.1 * k);
        in.vehicle_y.push_back(1);
    }
    in.path = path;
    return in;
}

Cplot_canvas::colour at(const comparison_picture& p, double x, double y, int panel)
{
    const plot_panel& q = p.panels[static_cast<std::size_t>(panel)];
    return p.canvas.pixel(static_cast<int>(std::floor(q.pixel_x(x))),
                          static_cast<int>(std::floor(q.pixel_y(y))));
}

// Each curve is where its values say, in its colour, in its panel.
TEST(ComparisonPlot, DrawsEachCurveAtItsValuesInItsColour)
{
    const comparison_picture p = draw_comparison(known(true));
    ASSERT_EQ(p.panels.size(), 3u);
    EXPECT_EQ(p.canvas.width(), comparison_plot::width);
    EXPECT_EQ(p.canvas.height(), 40 + 3 * comparison_plot::panel_height);
    for (const double t : {1.0, 5.0, 9.0})
    {
        EXPECT_EQ(at(p, t, 1, 0), comparison_plot::log_colour) << t;
        EXPECT_EQ(at(p, t, 2, 0), comparison_plot::vehicle_colour) << t;
        EXPECT_EQ(at(p, t, 1.3, 0), comparison_plot::background) << t;
        EXPECT_EQ(at(p, t, -0.5, 1), comparison_plot::log_colour) << t;
        EXPECT_EQ(at(p, t, 0.5, 1), comparison_plot::vehicle_colour) << t;
        EXPECT_EQ(at(p, t, 0, 2), comparison_plot::log_colour) << t;
        EXPECT_EQ(at(p, t, 1, 2), comparison_plot::vehicle_colour) << t;
    }
    // The path keeps its shape: one scale for x and y, y down.
    const plot_panel& path = p.panels[2];
    EXPECT_NEAR(path.pixel_x(1) - path.pixel_x(0), path.pixel_y(1) - path.pixel_y(0), 1e-9);
    // Within its panel only.
    for (const plot_panel& q : p.panels)
    {
        EXPECT_GT(q.top, 0);
        EXPECT_LE(q.bottom, p.canvas.height());
    }
}

TEST(ComparisonPlot, NoPathPanelWithoutAPosition)
{
    const comparison_picture p = draw_comparison(known(false));
    EXPECT_EQ(p.panels.size(), 2u);
    EXPECT_EQ(p.canvas.height(), 40 + 2 * comparison_plot::panel_height);
}

// A vehicle that left the picture's range or never came back (a spin, a
// value that is not finite) draws what it can and nothing outside.
TEST(ComparisonPlot, ValuesThatAreNotFiniteDrawNothing)
{
    comparison_input in = known(false);
    in.vehicle_speed[50] = std::nan("");
    in.vehicle_yaw_rate[60] = INFINITY;
    const comparison_picture p = draw_comparison(in);
    EXPECT_EQ(at(p, 2, 2, 0), comparison_plot::vehicle_colour);
    EXPECT_EQ(at(p, 2, 1, 0), comparison_plot::log_colour);
}
}  // namespace
