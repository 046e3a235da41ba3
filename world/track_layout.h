#ifndef REDEZE_WORLD_TRACK_LAYOUT_H
#define REDEZE_WORLD_TRACK_LAYOUT_H

#include "sim/lidar_beam_length.h"

// Where the simulator puts the track's scene nodes and the car, and what the
// lidars can see: the one copy of these facts. The runtime places the nodes
// with them, the assets generator writes every mesh in the frame of the node
// that will show it, and the tests and the plot script check against them.
// Plain numbers, no engine types: the assets generator does not link the
// engine.
//
// World frame: the engine's, left-handed, Y up, the floor at Y = 0,
// millimetres; rotations in degrees.
namespace track_layout
{
// A track node: position (mm) and rotation about Y (degrees).
struct placement
{
    float x, y, z;
    float yaw_degrees;
};

// Node placements. The green and the red line share one mesh ("ligne.STL"):
// both nodes differ only in x, so a strip meshed for one lands under the other
// at that node's x.
constexpr placement border{0.f, 10.f, 0.f, 0.f};
constexpr placement black_line{425.f, 2.5f, -425.f, 0.f};
constexpr placement white_line{475.f, 2.5f, -475.f, 0.f};
constexpr placement arch{2600.f, 20.f, -4410.f, 90.f};
constexpr placement green_line{8500.f, 2.f, -4510.f, 90.f};
constexpr placement red_line{2600.f, 2.f, -4510.f, 90.f};

// The car's start pose: the body origin, mm, heading towards -X. The body is
// rolled 180 degrees about Z, so in its own frame +X is forward, -Y up and +Z
// the car's right; its heading is its rotation about Y (0 at the start).
constexpr float start_x = 8600.f;
constexpr float start_y = 25.f;
constexpr float start_z = -5000.f;
constexpr float start_roll_degrees = 180.f;

// A car's pose on the floor: its body origin, mm, and its heading, the
// body's rotation about Y in degrees (0 faces -X; it decreases as the car
// turns right, so a heading h faces (-cos h, -sin h) in (x, z); sim/heading.h
// has the conventions of every angle the outputs give).
struct car_pose
{
    float x, z;
    float heading_degrees;
};
// The car's start pose, as above; a race's first car starts here too.
constexpr car_pose start_pose{start_x, start_z, 0.f};

// The car seen from above as the wall contact judges it (world/Capp_robot.cpp
// builds it): the wheels reach this far ahead of and behind the body's
// origin, and to either side of it, mm.
constexpr double car_half_length_mm = 124;
constexpr double car_half_width_mm = 90;

// Node IDs: a lidar ray sees a node whose ID shares a bit with its mask.
constexpr int border_id = 1;
constexpr int arch_id = 2;
constexpr int line_id = 0;  // shares no bit with any mask: never hit
// Masks: "Left", "Right" and "Front" see the walls, "Top" only the arch.
constexpr int walls_mask = border_id;
constexpr int arch_mask = arch_id;

// Length of every lidar beam, sensor and view alike, mm. The sensors own it
// (sim/lidar_beam_length.h); it is named here with the track's other facts
// for the layout file the generator writes, the lidar views and the tests.
constexpr float beam_length = lidar_beam_length;
}  // namespace track_layout

#endif
