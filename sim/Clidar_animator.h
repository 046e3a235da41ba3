#ifndef REDEZE_SIM_CLIDAR_ANIMATOR_H
#define REDEZE_SIM_CLIDAR_ANIMATOR_H

#include <irrlicht.h>

#include <vector>

#include "sim/Clidar_noise.h"
#include "sim/lidar_obstacle.h"

// A single-beam lidar on the node it animates: each pass casts one ray along
// the node's local +X axis against the scene's triangle selectors (and the
// other cars' bodies, when it is given them) and stores the noisy range of
// the nearest hit in distance.
class Clidar_animator : public irr::scene::ISceneNodeAnimator
{
public:
    // Only nodes whose ID shares a bit with id_mask can be seen.
    Clidar_animator(irr::scene::ISceneCollisionManager* collision_manager, irr::s32 id_mask);

    // One measurement from the node's absolute pose as last updated by the
    // engine (that of the previous pass); the time is not used.
    void animateNode(irr::scene::ISceneNode* node, irr::u32 time_ms) override;
    // Same range, collision manager and mask; a fresh noise sequence, no
    // dropouts and no reading.
    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
                                                irr::scene::ISceneManager* new_manager = 0) override;

    irr::f32 range;  // length of the beam, mm
    // Not grabbed: it belongs to the scene manager, which outlives the sensor.
    irr::scene::ISceneCollisionManager* collision_manager;
    irr::s32 id_mask;
    // Last range with noise, mm; 0 means no echo. Not clamped: it may be
    // negative right at a wall or exceed the range.
    irr::f32 distance;
    irr::u32 generator;  // Park-Miller state, seed 1
    Clidar_noise noise;
    // Other cars' bodies, seen with the same beam as the scene (its range,
    // the nearest hit of both counts); not owned. Null, or empty, for a car
    // alone: the reading is then the scene's alone, in the same arithmetic.
    const std::vector<lidar_obstacle>* obstacles = nullptr;
    // Lost readings (sim/car_variation.h): each pass, with this probability,
    // the reading is 0 as if there were no echo. The decisions come from a
    // Park-Miller state of their own, so that the noise sequence is the one
    // the sensor would have without them; 0 (the model) draws nothing.
    double dropout;
    irr::u32 dropout_generator;
};

#endif
