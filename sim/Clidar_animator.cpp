#include "sim/Clidar_animator.h"

#include "sim/lidar_beam.h"
#include "sim/lidar_beam_length.h"

using namespace irr;

Clidar_animator::Clidar_animator(scene::ISceneCollisionManager* manager, s32 mask)
    : range(lidar_beam_length),
      collision_manager(manager),
      id_mask(mask),
      distance(0.f),
      generator(1),
      noise(),
      dropout(0.0),
      dropout_generator(1)
{
}

void Clidar_animator::animateNode(scene::ISceneNode* node, u32)
{
    const lidar_beam beam = cast_lidar_beam(collision_manager, node, id_mask, range);
    // Decided every pass, echo or not, and before the noise: the noise
    // sequence is drawn as without dropouts.
    const bool dropped = dropout > 0.0 && Clidar_noise::uniform(dropout_generator) < dropout;
    bool echo = beam.hit_node != nullptr;
    f32 length = beam.length;
    if (nearer_obstacle(beam.start, beam.end, obstacles, echo, length))
        echo = true;
    if (!echo)
    {
        // No echo; the noise sequence is left where it was.
        distance = 0.f;
        return;
    }
    const double n = noise.standard_normal(generator);
    distance = static_cast<f32>(n * noise.stddev + noise.mean + static_cast<double>(length));
    if (dropped)
        distance = 0.f;
}

scene::ISceneNodeAnimator* Clidar_animator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    Clidar_animator* clone = new Clidar_animator(collision_manager, id_mask);
    clone->range = range;
    return clone;
}
