// The CPU renderer's picture of the window's on-board view, for the e2e
// test that compares the two: the application's on-board camera as the
// windowed program places it (100 mm ahead of and above the body's origin,
// aimed 1000 mm ahead at the origin's height), the engine's default field of
// view (72 degrees high) at the window's size, the car at a pose of the
// track (default: the start pose), and other cars (a race's) at theirs,
// their bodies in a colour of their own, their wheels and lidars black;
// written as a binary PPM.
//
// Usage: camera_picture ARCHIVE OUT.ppm [--size W H] [--pose X Z HEADING]
//                       [--car X Z HEADING R G B]...

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "camera/Ccamera_renderer.h"
#include "tests/support/sensor_tracks.h"
#include "world/track_layout.h"

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: camera_picture ARCHIVE OUT.ppm [--size W H] [--pose X Z HEADING] "
                     "[--car X Z HEADING R G B]...\n";
        return 64;
    }
    int width = 1800, height = 1000;
    track_layout::car_pose car = track_layout::start_pose;
    std::vector<camera_box> boxes;
    const double pi = 3.14159265358979323846;
    for (int i = 3; i < argc; ++i)
    {
        const std::string option = argv[i];
        auto number = [&](int k)
        {
            return std::strtod(argv[i + k], nullptr);
        };
        if (option == "--size" && i + 2 < argc)
        {
            width = static_cast<int>(number(1));
            height = static_cast<int>(number(2));
            i += 2;
        }
        else if (option == "--pose" && i + 3 < argc)
        {
            car = {static_cast<float>(number(1)), static_cast<float>(number(2)),
                   static_cast<float>(number(3))};
            i += 3;
        }
        else if (option == "--car" && i + 6 < argc)
        {
            // The body node as the window places it: its heading about Y,
            // the roll of 180 degrees about Z.
            irr::core::matrix4 body;
            body.setRotationDegrees(irr::core::vector3df(0, static_cast<float>(number(3)), 180));
            body.setTranslation(irr::core::vector3df(static_cast<float>(number(1)), track_layout::start_y,
                                                     static_cast<float>(number(2))));
            const std::uint8_t colour[3] = {static_cast<std::uint8_t>(number(4)),
                                            static_cast<std::uint8_t>(number(5)),
                                            static_cast<std::uint8_t>(number(6))};
            const std::uint8_t black[3] = {0, 0, 0};
            const std::vector<camera_box> parts = car_boxes(body, colour, black);
            boxes.insert(boxes.end(), parts.begin(), parts.end());
            i += 6;
        }
        else
        {
            std::cerr << "camera_picture: bad option " << option << "\n";
            return 64;
        }
    }
    std::string error;
    const std::shared_ptr<const Ccamera_scene> scene = camera_scene_of_archive(argv[1], error);
    if (!scene)
    {
        std::cerr << "camera_picture: " << error << "\n";
        return 1;
    }
    camera_description d;
    d.width = width;
    d.height = height;
    // The engine's default: 72 degrees of height, the window's aspect.
    d.fov_deg = 2 * std::atan(double(width) / height * std::tan(pi / 5)) * 180 / pi;
    d.basics.mount.forward_mm = 100;
    d.basics.mount.up_mm = 100;
    d.basics.mount.pitch_deg = std::atan2(-100.0, 900.0) * 180 / pi;
    Ccamera_renderer renderer(d);
    std::vector<std::uint8_t> picture(renderer.picture_bytes());
    renderer.render(*scene, mounted_pose(car, track_layout::start_y, d.basics.mount), boxes.data(),
                    boxes.size(), picture.data());
    std::ofstream out(argv[2], std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
    return out ? 0 : 1;
}
