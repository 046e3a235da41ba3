#ifndef REDEZE_CAMERA_CAMERA_LOOK_H
#define REDEZE_CAMERA_CAMERA_LOOK_H

// What the windowed program's scene looks like, as its on-board camera
// shows it, for the CPU renderer to draw the same: the numbers of the
// window's own code, named here once for the renderer (the window keeps its
// own; tests/e2e/test_camera_picture.py compares the two pictures).
namespace camera_look
{
// The clear colour and the fog's colour (app/Capp_step.cpp), RGB.
constexpr unsigned char sky[3] = {200, 200, 255};
// Linear fog on the eye's depth, mm: none nearer than start, all of it at end.
constexpr double fog_start_mm = 8000;
constexpr double fog_end_mm = 16000;
// The cameras' far plane (display/Capp_cameras.cpp) and the engine's near
// plane, mm of depth.
constexpr double far_mm = 15000;
constexpr double near_mm = 1;
// The floor (world/generated_meshes.cpp): 12 x 12 tiles of 5000 mm about
// the origin, the concrete texture once on each tile, its first row at the
// tile's +z edge.
constexpr double floor_half_mm = 30000;
constexpr double floor_tile_mm = 5000;
}  // namespace camera_look

#endif
