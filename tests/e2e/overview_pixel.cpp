// Where the window's first overview picture shows points of the floor: the
// application built on the null driver at the window's size, its cameras
// placed as the first drawn frame places them, and each point (world x, z
// in mm, at the height of the car's body origin) projected to a window pixel.
//
// Usage: overview_pixel ARCHIVE X Z [X Z ...]   prints "PX PY" per point

#include <cstdlib>
#include <iostream>

#include "app/Capp.h"
#include "session/null_application.h"

int main(int argc, char** argv)
{
    if (argc < 4 || argc % 2 != 0)
    {
        std::cerr << "usage: overview_pixel ARCHIVE X Z [X Z ...]\n";
        return 64;
    }
    std::ostream silent(nullptr);
    Capp_options options = null_application_options(argv[1]);
    options.telemetry = "";
    options.console = &silent;
    Capp app(options);
    if (!app.init())
    {
        std::cerr << "overview_pixel: cannot start on " << argv[1] << "\n";
        return 1;
    }
    app.draw_frame();
    const irr::f32 y = app.body_node->getPosition().Y;
    for (int i = 2; i + 1 < argc; i += 2)
    {
        const irr::core::vector3df point(std::strtof(argv[i], nullptr), y, std::strtof(argv[i + 1], nullptr));
        const irr::core::position2di pixel =
            app.collision_manager->getScreenCoordinatesFrom3DPosition(point, app.overview_camera);
        std::cout << pixel.X << " " << pixel.Y << "\n";
    }
    return 0;
}
