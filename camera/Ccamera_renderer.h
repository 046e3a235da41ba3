#ifndef REDEZE_CAMERA_CCAMERA_RENDERER_H
#define REDEZE_CAMERA_CCAMERA_RENDERER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "camera/Ccamera_scene.h"
#include "sensor/sensor_description.h"
#include "sensor/sensor_pose.h"
#include "sensor/sensor_random.h"

// A box drawn in a camera's picture (another car's body or wheel): centre,
// three unit axes and the half extents along them, world frame, mm; its
// colour. Not fogged, as the window's cars are not.
struct camera_box
{
    double centre[3];
    double axis[3][3];
    double half[3];
    std::uint8_t rgb[3];
};

// A camera's reading: the time of the frame it was taken at (sensor_timing.h)
// and its picture, width x height RGB pixels, rows top-down.
struct camera_reading
{
    std::uint64_t sample_us = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Draws what an on-board camera sees, on the CPU, into a caller's buffer:
// width x height RGB pixels, rows top-down (camera_description), with no
// window, device or display.
//
// The picture is the window's on-board view (camera_look.h has its numbers):
// a pinhole camera at the pose (its eye, its forward's heading, its pitch;
// never rolled), square pixels, each pixel the colour at its centre.
//   - The floor, row by row: with the camera never rolled, a row of pixels
//     looks at a straight line of the floor at one depth, so the row maps
//     affinely into the floor texture (fixed point, one add per pixel and
//     coordinate). The mip level is chosen per row from the texel footprint
//     of a pixel (the larger of the row's step and the next row's), rounded
//     to the nearest level as the window's driver does; texels are taken
//     nearest. Rows above the horizon, and floor beyond the far plane or off
//     the floor's edge, are the sky.
//   - Everything standing on the floor (Ccamera_scene's polygons: walls,
//     arch, painted lines; the boxes given for other cars): the polygons in
//     the cells that the view's wedge reaches, seen from their front,
//     clipped at the near plane, filled row by row where a depth buffer of
//     1/depth says they are the nearest, flat in their colour.
//   - Fog on the depth, as the window's (linear from fog_start to fog_end),
//     on the floor, walls, arch and lines, not on the cars.
// Then, as the description asks, the lens's radial distortion (the picture
// drawn undistorted with the wider field it needs, then each pixel taken
// from where the lens maps it from, nearest) and Gaussian noise per channel
// (from a table of 65,536 quantiles of the normal distribution times the
// deviation, four draws to a 64-bit random number).
//
// Holds the camera's projection, its distortion's map, its noise table and
// its depth buffer: one renderer per camera, used by one thread at a time.
class Ccamera_renderer
{
public:
    explicit Ccamera_renderer(const camera_description& description);

    int width() const { return width_; }
    int height() const { return height_; }
    // Bytes of a picture: width * height * 3.
    std::size_t picture_bytes() const { return std::size_t(width_) * height_ * 3; }

    // The picture from eye (world frame, mm; heading and pitch in degrees),
    // with boxes (count of them, may be null) for the other cars, into out
    // (picture_bytes()). Without noise.
    void render(const Ccamera_scene& scene, const sensor_pose& eye, const camera_box* boxes,
                std::size_t count, std::uint8_t* out);
    // render() and then the description's noise, drawn from random.
    void sample(const Ccamera_scene& scene, const sensor_pose& eye, const camera_box* boxes,
                std::size_t count, sensor_random& random, std::uint8_t* out);

private:
    struct view;
    void draw(const Ccamera_scene& scene, const view& v, const camera_box* boxes, std::size_t count,
              std::uint8_t* out);
    void draw_floor(const Ccamera_scene& scene, const view& v, std::uint8_t* out) const;
    void draw_polygon(const view& v, const float* x, const float* y, const float* z, int count,
                      const double normal[3], double offset, const std::uint8_t rgb[3], bool fogged,
                      std::uint8_t* out);

    camera_description description;
    int width_, height_;
    double focal_;  // pixels per unit of tangent
    // With distortion: the undistorted picture's size and focal length, and
    // for every output pixel the index of its source pixel there.
    bool distorted = false;
    double undistorted_focal = 0;
    std::vector<std::uint32_t> source;
    std::vector<std::uint8_t> undistorted;
    std::vector<std::int16_t> noise;   // quantiles times the deviation, in 0-255 steps
    std::vector<float> depth;          // 1 / depth per pixel, 1/mm
    std::vector<std::uint32_t> stamp;  // the frame a polygon was last drawn in
    std::uint32_t frame = 0;
};

// The boxes the window draws a car as: its body in body_rgb, four wheels (as
// boxes round their cylinders, straight ahead) and four lidar housings in
// parts_rgb, at the body node's absolute transformation (the built-in car's
// parts, world/Capp_robot.cpp; a race's window paints only the body in the
// car's colour, window/Crace_car_model.cpp).
std::vector<camera_box> car_boxes(const irr::core::matrix4& body, const std::uint8_t body_rgb[3],
                                  const std::uint8_t parts_rgb[3]);

#endif
