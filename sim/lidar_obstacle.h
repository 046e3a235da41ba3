#ifndef REDEZE_SIM_LIDAR_OBSTACLE_H
#define REDEZE_SIM_LIDAR_OBSTACLE_H

#include <vector>

#include <irrlicht.h>

// The car's body as built (world/Capp_robot.cpp): a box about the body
// node's origin, body frame (+X forward, +Y down, +Z right), mm. Other cars'
// lidars see this box.
constexpr float car_body_length = 230.f;
constexpr float car_body_height = 36.f;
constexpr float car_body_width = 90.f;

// Another car's body as a lidar sees it: a box in the world frame, mm,
// centred at centre, with half extents half[j] along the unit axes axis[j]
// (the body's own X, Y and Z, in world coordinates). Plain doubles: the
// test of a beam against it is done in double, apart from the engine's float
// ray queries against the scene.
struct lidar_obstacle
{
    double centre[3];
    double axis[3][3];
    double half[3];
    // A sphere about the centre that holds the box, mm: a beam that passes
    // farther from the centre misses the box without a test of its faces.
    double radius = 1e300;
};

// The body box of a car whose body node has this absolute transformation
// (rotation and translation, no scale).
lidar_obstacle body_obstacle(const irr::core::matrix4& body_transformation);

// The range of the nearest of the boxes along the beam from start to end
// (world, mm): the way's length up to the hit, in double, rounded once to
// float; negative when the beam meets none of them (touching an edge or a
// face counts as meeting; a beam that starts inside a box meets it at 0).
irr::f32 nearest_obstacle_range(const irr::core::vector3df& start, const irr::core::vector3df& end,
                                const std::vector<lidar_obstacle>& boxes);

// A beam that the walls ended at range (when hit) meets a box nearer, or
// without a wall's echo meets one at all: true with range the box's. boxes
// may be null or empty (no other car).
bool nearer_obstacle(const irr::core::vector3df& start, const irr::core::vector3df& end,
                     const std::vector<lidar_obstacle>* boxes, bool hit, irr::f32& range);

#endif
