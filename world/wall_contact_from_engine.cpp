#include "world/wall_contact_from_engine.h"

#include <vector>

using namespace irr;

Cwall_contact wall_contact_from_node(scene::IMeshSceneNode* node)
{
    return Cwall_contact(wall_triangles_from_node(node));
}

std::vector<Cwall_contact::triangle> wall_triangles_from_node(scene::IMeshSceneNode* node)
{
    if (!node || !node->getMesh())
        return {};
    node->updateAbsolutePosition();
    const core::matrix4& to_world = node->getAbsoluteTransformation();
    scene::IMesh* mesh = node->getMesh();
    std::vector<Cwall_contact::triangle> walls;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    {
        const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        if (!buffer)
            continue;
        // Any vertex type (positions through getPosition), 16- or 32-bit indices.
        const bool wide = buffer->getIndexType() == video::EIT_32BIT;
        const void* indices = buffer->getIndices();
        auto index = [&](u32 i) -> u32
        {
            return wide ? static_cast<const u32*>(indices)[i] : static_cast<const u16*>(indices)[i];
        };
        const u32 vertex_count = buffer->getVertexCount();
        for (u32 i = 0; i + 2 < buffer->getIndexCount(); i += 3)
        {
            const u32 v[3] = {index(i), index(i + 1), index(i + 2)};
            if (v[0] >= vertex_count || v[1] >= vertex_count || v[2] >= vertex_count)
                continue;
            Cwall_contact::point corner[3];
            for (int k = 0; k < 3; ++k)
            {
                core::vector3df p = buffer->getPosition(v[k]);
                to_world.transformVect(p);
                corner[k] = {p.X, p.Z};
            }
            walls.push_back({corner[0], corner[1], corner[2]});
        }
    }
    return walls;
}

Cwall_contact::footprint car_footprint(const core::matrix4& body_transformation)
{
    const f32 l = static_cast<f32>(car_half_length_mm), w = static_cast<f32>(car_half_width_mm);
    const core::vector3df body[4] = {{l, 0, w}, {l, 0, -w}, {-l, 0, -w}, {-l, 0, w}};
    Cwall_contact::footprint out;
    for (int k = 0; k < 4; ++k)
    {
        core::vector3df p = body[k];
        body_transformation.transformVect(p);
        out[k] = {p.X, p.Z};
    }
    return out;
}
