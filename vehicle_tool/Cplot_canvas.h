#ifndef REDEZE_VEHICLE_TOOL_CPLOT_CANVAS_H
#define REDEZE_VEHICLE_TOOL_CPLOT_CANVAS_H

#include <string>
#include <vector>

// An RGB picture for redeze-vehicle's plots: filled rectangles, lines of a
// whole number of pixels' width, and text in a 5 x 7 pixel font scaled by
// whole pixels, all in pixel coordinates (x to the right, y down, (0, 0)
// the top left pixel's corner). Drawing outside the picture is cut off.
// No anti-aliasing: the same drawing gives the same pixels everywhere, so
// tests can look at them.
class Cplot_canvas
{
public:
    struct colour
    {
        unsigned char r = 0, g = 0, b = 0;
        bool operator==(const colour& o) const { return r == o.r && g == o.g && b == o.b; }
    };

    Cplot_canvas(int width, int height, colour background);

    int width() const { return w; }
    int height() const { return h; }

    // The pixels x0 <= x < x1, y0 <= y < y1.
    void fill(int x0, int y0, int x1, int y1, colour c);
    // A line between two points, as squares of the width's side along it.
    void line(double x0, double y0, double x1, double y1, colour c, int width);
    // Text with its top left corner at (x, y): a-z, A-Z (drawn as
    // capitals' lower-case forms), 0-9 and . , - + ( ) / : % = _ < > and blanks;
    // any other character is a blank. Each character is 6 x 8 pixels
    // times scale, the last column and row empty.
    void text(int x, int y, const std::string& s, colour c, int scale);
    static int text_width(const std::string& s, int scale) { return static_cast<int>(s.size()) * 6 * scale; }

    colour pixel(int x, int y) const;
    // The picture as RGBA bytes, rows top-down (image/png_writer.h).
    std::vector<unsigned char> rgba() const;

private:
    void dot(int x, int y, colour c);

    int w, h;
    std::vector<colour> pixels;
};

#endif
