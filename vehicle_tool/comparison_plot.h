#ifndef REDEZE_VEHICLE_TOOL_COMPARISON_PLOT_H
#define REDEZE_VEHICLE_TOOL_COMPARISON_PLOT_H

#include <string>
#include <vector>

#include "vehicle_tool/Cplot_canvas.h"

// redeze-vehicle compare's picture: a log against a vehicle driven by the
// log's commands. Panels stacked from the top, 1200 pixels wide: the speed
// over time, the yaw rate over time and, when the log has a position, the
// path seen from above (floor frame, +y to the right of +x, so drawn with
// +y down, as a car's right is to the right of its way). The log in
// matplotlib's first colour, the vehicle in its second (scripts/plot's
// order), each a line 2 pixels wide, with axes, ticks and labels.
struct comparison_input
{
    std::string title;
    std::vector<double> time_s;
    std::vector<double> log_speed, vehicle_speed;        // m/s
    std::vector<double> log_yaw_rate, vehicle_yaw_rate;  // rad/s
    bool path = false;
    std::vector<double> log_x, log_y, vehicle_x, vehicle_y;  // m
};

namespace comparison_plot
{
const Cplot_canvas::colour background{255, 255, 255};
const Cplot_canvas::colour log_colour{31, 119, 180};      // tab:blue
const Cplot_canvas::colour vehicle_colour{255, 127, 14};  // tab:orange
const Cplot_canvas::colour axis_colour{0, 0, 0};
const Cplot_canvas::colour grid_colour{225, 225, 225};
constexpr int width = 1200;
constexpr int panel_height = 300;
}  // namespace comparison_plot

// Where a panel's values land: the plot area's pixels and the values at its
// edges.
struct plot_panel
{
    int left = 0, top = 0, right = 0, bottom = 0;  // pixels, right and bottom excluded
    double x_low = 0, x_high = 0, y_low = 0, y_high = 0;
    bool y_down = false;  // the path's: y grows downwards
    double pixel_x(double x) const;
    double pixel_y(double y) const;
};

struct comparison_picture
{
    Cplot_canvas canvas{1, 1, comparison_plot::background};
    std::vector<plot_panel> panels;  // speed, yaw rate, path (when there is one)
};

comparison_picture draw_comparison(const comparison_input& input);

#endif
