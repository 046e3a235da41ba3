#include "sim/Clidar_animator.h"

#include <cmath>

using namespace irr;

Clidar_animator::Clidar_animator(scene::ISceneCollisionManager* manager, s32 mask)
    : range(6000.f), collision_manager(manager), id_mask(mask), distance(0.f), generator(1), noise()
{
}

void Clidar_animator::animateNode(scene::ISceneNode* node, u32)
{
    const core::vector3df start = node->getAbsolutePosition();
    core::vector3df end;
    node->getAbsoluteTransformation().transformVect(end, core::vector3df(range, 0.f, 0.f));

    core::vector3df hit;
    core::triangle3df triangle;
    // No collision root: the whole scene. Only nodes with a triangle selector
    // can answer, so the car's own boxes never do.
    const scene::ISceneNode* seen = collision_manager->getSceneNodeAndCollisionPointFromRay(
        core::line3df(start, end), hit, triangle, id_mask, 0, false);
    if (!seen) {
        // No echo; the noise sequence is left where it was.
        distance = 0.f;
        return;
    }

    const f32 dx = hit.X - start.X;
    const f32 dy = hit.Y - start.Y;
    const f32 dz = hit.Z - start.Z;
    const f32 length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double n = noise.standard_normal(generator);
    distance = static_cast<f32>(n * noise.stddev + noise.mean + static_cast<double>(length));
}

scene::ISceneNodeAnimator* Clidar_animator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    Clidar_animator* clone = new Clidar_animator(collision_manager, id_mask);
    clone->range = range;
    return clone;
}
