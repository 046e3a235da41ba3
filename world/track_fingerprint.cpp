#include "world/track_fingerprint.h"

#include <cstring>

using namespace irr;

std::uint64_t walls_fingerprint(scene::IMeshSceneNode* border)
{
    std::uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](f32 value)
    {
        unsigned char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        for (unsigned char b : bytes)
        {
            hash ^= b;
            hash *= 1099511628211ull;
        }
    };
    scene::IMesh* mesh = border ? border->getMesh() : nullptr;
    if (!mesh)
        return hash;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    {
        const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        for (u32 v = 0; v < buffer->getVertexCount(); ++v)
        {
            const core::vector3df& p = buffer->getPosition(v);
            add(p.X);
            add(p.Y);
            add(p.Z);
        }
    }
    return hash;
}
