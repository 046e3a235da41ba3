#ifndef REDEZE_DISPLAY_CTOP_VIEW_H
#define REDEZE_DISPLAY_CTOP_VIEW_H

#include <cstddef>
#include <vector>

#include "world/Ccentre_line.h"
#include "world/Cwall_contact.h"

// What the top view draws of a track: the walls and the centre line as the
// judge sees them, and the arch's box (the lap gate). World floor plane
// (x, z), mm.
struct top_view_track
{
    std::vector<Cwall_contact::triangle> walls;
    std::vector<Ccentre_line::point> centre_line;  // closed; empty without one
    bool has_gate = false;
    double gate_min_x = 0, gate_min_z = 0, gate_max_x = 0, gate_max_z = 0;
};

// What it draws of the car: its body origin (mm) and heading (degrees, as
// the frame record keeps it: 0 heading -X, decreasing as it turns right),
// and the four readings (left, right, front, top; mm, 0 = no echo).
struct top_view_car
{
    double x = 0, z = 0, heading_degrees = 0;
    double readings[4] = {0, 0, 0, 0};
    // Each lidar's mounting error about the car's vertical axis, degrees,
    // > 0 turns its beam to the car's right (a varied car's,
    // sim/car_variation.h); left, right, front, top.
    double yaw_error_degrees[4] = {0, 0, 0, 0};
};

// A point of the car's own frame (mm forward and to its right of the body
// origin) on the floor of the world, for a car at (x, z) with heading h.
Cwall_contact::point car_to_world(double x, double z, double heading_degrees, double forward_mm,
                                  double right_mm);

// The lidars as built (world/Capp_robot.cpp) seen from above: where each
// sits in the car's frame (mm forward, mm right), the direction it looks
// (degrees to the right of straight ahead) and the share of its reading
// that lies along the floor (the top lidar looks 60 degrees up).
struct top_view_lidar
{
    double forward_mm, right_mm, yaw_right_degrees, along_floor;
};
extern const top_view_lidar top_view_lidars[4];  // left, right, front, top

// A top-down picture of a track with a car on it, drawn in software into
// 8-bit RGB rows (top row first), without any graphics device: the floor,
// the walls, the centre line, the arch's box, the car's driven line, the car
// (its 248 x 180 mm outline with the wheels, the nose marked) and its four
// beams, each as long as its reading (a beam without an echo at its full
// length, paler). The track fills the picture, world +X to the right and +Z
// upwards, as the window's first picture shows it, with its aspect kept.
//
// The track is drawn once, and the driven line into a copy of it as it
// grows; a picture is that copy with the car drawn over it.
class Ctop_view
{
public:
    Ctop_view(const top_view_track& track, int width, int height);

    int width() const { return w; }
    int height() const { return h; }
    // Where a floor point lands, in pixels (x right, y down; pixel (i, j)
    // covers [i, i + 1) x [j, j + 1)).
    void pixel_of(double x, double z, double& px, double& py) const;

    // The driven line starts again (nothing drawn of it).
    void clear_trail();
    // The line goes on to the car's next position.
    void extend_trail(double x, double z);
    // The picture with the car: width * height * 3 bytes; a race's other
    // cars drawn beside it (their outlines and noses, in blue-grey).
    void draw(const top_view_car& car, unsigned char* rgb,
              const std::vector<top_view_car>& others = {}) const;

private:
    struct colour
    {
        unsigned char r, g, b;
    };
    static void fill_triangle(unsigned char* image, int w, int h, const double (&p)[6], colour c);
    static void line(unsigned char* image, int w, int h, double x0, double y0, double x1, double y1,
                     colour c);
    void draw_body(const top_view_car& car, unsigned char* rgb, colour body) const;

    int w, h;
    double scale = 1, offset_x = 0, offset_y = 0;  // px per mm and the origin's pixel
    std::vector<unsigned char> track_picture;
    std::vector<unsigned char> with_trail;
    bool has_last = false;
    double last_px = 0, last_py = 0;
};

#endif
