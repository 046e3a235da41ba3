#include "vehicle_tool/comparison_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{
namespace look = comparison_plot;
const int title_height = 40;
const int margin_left = 90;
const int margin_right = 30;
const int margin_top = 34;
const int margin_bottom = 44;

// The low and high of the finite values of the series, a twentieth wider
// each way; (-1, 1) about a single value.
void range_of(std::initializer_list<const std::vector<double>*> series, double& low, double& high)
{
    low = std::numeric_limits<double>::infinity();
    high = -low;
    for (const std::vector<double>* s : series)
        for (const double v : *s)
            if (std::isfinite(v))
            {
                low = std::min(low, v);
                high = std::max(high, v);
            }
    if (!(low <= high))
        low = high = 0;
    if (high - low < 1e-9)
    {
        low -= 1;
        high += 1;
        return;
    }
    const double pad = 0.05 * (high - low);
    low -= pad;
    high += pad;
}

// Round ticks: steps of 1, 2 or 5 times a power of ten, about five of them.
std::vector<double> ticks_of(double low, double high, double& step)
{
    const double raw = (high - low) / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    step = power;
    for (const double f : {1.0, 2.0, 5.0, 10.0})
        if (f * power >= raw)
        {
            step = f * power;
            break;
        }
    std::vector<double> ticks;
    for (double t = std::ceil(low / step) * step; t <= high + 1e-9 * step; t += step)
        ticks.push_back(std::fabs(t) < 1e-12 * step ? 0 : t);
    return ticks;
}

std::string label_of(double value, double step)
{
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    char buffer[40];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, r.ptr);
}

void draw_axes(Cplot_canvas& c, const plot_panel& p, const std::string& title, const std::string& x_label)
{
    double step = 1;
    for (const double t : ticks_of(p.x_low, p.x_high, step))
    {
        const int x = static_cast<int>(std::floor(p.pixel_x(t)));
        c.fill(x, p.top, x + 1, p.bottom, look::grid_colour);
        const std::string label = label_of(t, step);
        c.text(x - Cplot_canvas::text_width(label, 2) / 2, p.bottom + 8, label, look::axis_colour, 2);
    }
    for (const double t : ticks_of(p.y_low, p.y_high, step))
    {
        const int y = static_cast<int>(std::floor(p.pixel_y(t)));
        c.fill(p.left, y, p.right, y + 1, look::grid_colour);
        const std::string label = label_of(t, step);
        c.text(p.left - 8 - Cplot_canvas::text_width(label, 2), y - 7, label, look::axis_colour, 2);
    }
    c.fill(p.left, p.top, p.left + 1, p.bottom, look::axis_colour);
    c.fill(p.left, p.bottom - 1, p.right, p.bottom, look::axis_colour);
    c.text(p.left, p.top - 24, title, look::axis_colour, 2);
    c.text(p.right - Cplot_canvas::text_width(x_label, 2), p.bottom + 26, x_label, look::axis_colour, 2);
}

void draw_series(Cplot_canvas& c, const plot_panel& p, const std::vector<double>& x,
                 const std::vector<double>& y, Cplot_canvas::colour colour)
{
    for (std::size_t i = 1; i < x.size() && i < y.size(); ++i)
        c.line(p.pixel_x(x[i - 1]), p.pixel_y(y[i - 1]), p.pixel_x(x[i]), p.pixel_y(y[i]), colour, 2);
}

plot_panel panel_at(int index)
{
    plot_panel p;
    const int top = title_height + index * look::panel_height;
    p.left = margin_left;
    p.right = look::width - margin_right;
    p.top = top + margin_top;
    p.bottom = top + look::panel_height - margin_bottom;
    return p;
}
}  // namespace

double plot_panel::pixel_x(double x) const
{
    return left + (x - x_low) / (x_high - x_low) * (right - left - 1);
}

double plot_panel::pixel_y(double y) const
{
    const double share = (y - y_low) / (y_high - y_low);
    return y_down ? top + share * (bottom - top - 1) : (bottom - 1) - share * (bottom - top - 1);
}

comparison_picture draw_comparison(const comparison_input& in)
{
    const int panels = in.path ? 3 : 2;
    comparison_picture out;
    out.canvas = Cplot_canvas(look::width, title_height + panels * look::panel_height, look::background);
    Cplot_canvas& c = out.canvas;
    c.text(margin_left, 12, in.title, look::axis_colour, 2);

    const struct
    {
        const char* title;
        const std::vector<double>* log;
        const std::vector<double>* vehicle;
    } over_time[2] = {{"speed (m/s)", &in.log_speed, &in.vehicle_speed},
                      {"yaw rate (rad/s), right turns up", &in.log_yaw_rate, &in.vehicle_yaw_rate}};
    for (int k = 0; k < 2; ++k)
    {
        plot_panel p = panel_at(k);
        range_of({&in.time_s}, p.x_low, p.x_high);
        if (!in.time_s.empty())
        {
            p.x_low = in.time_s.front();
            p.x_high = std::max(in.time_s.back(), p.x_low + 1e-3);
        }
        range_of({over_time[k].log, over_time[k].vehicle}, p.y_low, p.y_high);
        draw_axes(c, p, over_time[k].title, "time (s)");
        draw_series(c, p, in.time_s, *over_time[k].log, look::log_colour);
        draw_series(c, p, in.time_s, *over_time[k].vehicle, look::vehicle_colour);
        out.panels.push_back(p);
    }
    if (in.path)
    {
        // One scale for both axes: the path keeps its shape.
        plot_panel p = panel_at(2);
        p.y_down = true;
        range_of({&in.log_x, &in.vehicle_x}, p.x_low, p.x_high);
        range_of({&in.log_y, &in.vehicle_y}, p.y_low, p.y_high);
        const double scale = std::min((p.right - p.left - 1) / (p.x_high - p.x_low),
                                      (p.bottom - p.top - 1) / (p.y_high - p.y_low));
        const double x_mid = (p.x_low + p.x_high) / 2, y_mid = (p.y_low + p.y_high) / 2;
        const double x_half = (p.right - p.left - 1) / scale / 2, y_half = (p.bottom - p.top - 1) / scale / 2;
        p.x_low = x_mid - x_half;
        p.x_high = x_mid + x_half;
        p.y_low = y_mid - y_half;
        p.y_high = y_mid + y_half;
        draw_axes(c, p, "path (m), seen from above", "x (m)");
        draw_series(c, p, in.log_x, in.log_y, look::log_colour);
        draw_series(c, p, in.vehicle_x, in.vehicle_y, look::vehicle_colour);
        out.panels.push_back(p);
    }

    // The legend, top right of the first panel.
    const plot_panel& first = out.panels.front();
    const int x = first.right - 260, y = first.top - 22;
    c.line(x, y + 7, x + 30, y + 7, look::log_colour, 3);
    c.text(x + 38, y, "log", look::axis_colour, 2);
    c.line(x + 100, y + 7, x + 130, y + 7, look::vehicle_colour, 3);
    c.text(x + 138, y, "vehicle", look::axis_colour, 2);
    return out;
}
