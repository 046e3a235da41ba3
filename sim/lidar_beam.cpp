#include "sim/lidar_beam.h"

#include <cmath>

using namespace irr;

lidar_beam cast_lidar_beam(scene::ISceneCollisionManager* collision_manager, const scene::ISceneNode* node,
                           s32 id_mask, f32 range)
{
    lidar_beam beam;
    beam.start = node->getAbsolutePosition();
    node->getAbsoluteTransformation().transformVect(beam.end, core::vector3df(range, 0.f, 0.f));

    // No collision root: the whole scene. Only nodes with a triangle selector
    // can answer, so the car's own boxes never do.
    beam.hit_node = collision_manager->getSceneNodeAndCollisionPointFromRay(
        core::line3df(beam.start, beam.end), beam.point, beam.triangle, id_mask, nullptr, false);
    if (beam.hit_node)
    {
        const f32 dx = beam.point.X - beam.start.X;
        const f32 dy = beam.point.Y - beam.start.Y;
        const f32 dz = beam.point.Z - beam.start.Z;
        beam.length = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return beam;
}
