#include "world/CLargeBinarySTLMeshFileLoader.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

using irr::f32;
using irr::s32;
using irr::u16;
using irr::u32;
using irr::u64;
using irr::u8;
using irr::scene::SAnimatedMesh;
using irr::scene::SMesh;
using irr::scene::SMeshBuffer;
using irr::video::S3DVertex;

namespace
{

// STL is little-endian whatever the host; assembling from bytes keeps the
// loader right on a big-endian machine too.
u32 read_u32_le(const u8* bytes)
{
    return static_cast<u32>(bytes[0]) | (static_cast<u32>(bytes[1]) << 8) |
           (static_cast<u32>(bytes[2]) << 16) | (static_cast<u32>(bytes[3]) << 24);
}

f32 read_f32_le(const u8* bytes)
{
    const u32 bits = read_u32_le(bytes);
    f32 value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The buffer copies the staging vertices, so the staging area may be
// overwritten for the next buffer or the next file.
void add_buffer(SMesh* mesh, const S3DVertex* vertices, const u16* indices, u32 count)
{
    SMeshBuffer* buffer = new SMeshBuffer();
    buffer->append(vertices, count, indices, count);
    buffer->recalculateBoundingBox();
    mesh->addMeshBuffer(buffer);
    buffer->drop();
}

// One staging area for the whole process (2.4 MB): every scene manager
// has a loader, and most of them (the sessions on a shared track) never load.
struct staging_area
{
    std::unique_ptr<S3DVertex[]> vertices{new (std::nothrow)
                                              S3DVertex[CLargeBinarySTLMeshFileLoader::max_buffer_vertices]};
    std::unique_ptr<u16[]> indices{new (std::nothrow)
                                       u16[CLargeBinarySTLMeshFileLoader::max_buffer_vertices]};
    // Held by every load while it writes the staging vertices.
    std::mutex loading;

    staging_area()
    {
        if (indices)
        {
            for (u32 k = 0; k < CLargeBinarySTLMeshFileLoader::max_buffer_vertices; ++k)
                indices[k] = static_cast<u16>(k);
        }
    }
};

staging_area& staging()
{
    static staging_area area;
    return area;
}

}  // namespace

CLargeBinarySTLMeshFileLoader::CLargeBinarySTLMeshFileLoader()
    : vertices(staging().vertices.get()), indices(staging().indices.get()), record()
{
}

CLargeBinarySTLMeshFileLoader::~CLargeBinarySTLMeshFileLoader() {}

bool CLargeBinarySTLMeshFileLoader::isALoadableFileExtension(const irr::io::path& filename) const
{
    // The engine's two further alternatives default to "", which matches the
    // empty extension of a name ending in '.'; naming "stl" three times keeps
    // such names out.
    return irr::core::hasFileExtension(filename, "stl", "stl", "stl");
}

bool CLargeBinarySTLMeshFileLoader::holds_all_records(long file_size, u32 count)
{
    // 84 + 50 * 0xFFFFFFFF needs 38 bits.
    const u64 needed = header_size + static_cast<u64>(record_size) * count;
    return file_size >= 0 && static_cast<u64>(file_size) >= needed;
}

void CLargeBinarySTLMeshFileLoader::decode_record(const u8* bytes, S3DVertex* out)
{
    const irr::core::vector3df normal(read_f32_le(bytes), read_f32_le(bytes + 4), -read_f32_le(bytes + 8));
    // Byte offsets of STL vertices 2, 1 and 3 in the record; this order keeps
    // the triangles front-facing once z is negated.
    static const u32 vertex_offsets[3] = {24, 12, 36};
    for (u32 i = 0; i < 3; ++i)
    {
        const u8* position = bytes + vertex_offsets[i];
        out[i].Pos.set(read_f32_le(position), read_f32_le(position + 4), -read_f32_le(position + 8));
        out[i].Normal = normal;
        out[i].Color = irr::video::SColor(0xFFFFFFFF);
        out[i].TCoords.set(0.f, 0.f);
    }
}

irr::scene::IAnimatedMesh* CLargeBinarySTLMeshFileLoader::createMesh(irr::io::IReadFile* file)
{
    if (!vertices || !indices || !file)
        return 0;

    u8 count_bytes[4];
    if (!file->seek(header_size - 4) || file->read(count_bytes, 4) != 4)
        return 0;
    const u32 count = read_u32_le(count_bytes);

    // Decided before anything is allocated: a truncated file, or ASCII STL
    // text read as a count of hundreds of millions, is refused at once.
    if (!holds_all_records(file->getSize(), count))
        return 0;

    std::lock_guard<std::mutex> lock(staging().loading);
    SMesh* mesh = new SMesh();
    u32 used = 0;
    for (u32 k = 0; k < count; ++k)
    {
        // Only a file that shrinks while it is read, or a failing device, gets here.
        if (file->read(record, record_size) != static_cast<s32>(record_size))
        {
            mesh->drop();
            return 0;
        }
        decode_record(record, vertices + used);
        used += 3;
        // The last buffer is emitted after the loop, so a full staging area
        // at the last triangle does not leave an empty buffer behind.
        if (used == max_buffer_vertices && k + 1 < count)
        {
            add_buffer(mesh, vertices, indices, used);
            used = 0;
        }
    }
    // Always once: a count of 0 gives a mesh with one empty buffer.
    add_buffer(mesh, vertices, indices, used);
    mesh->recalculateBoundingBox();

    // The engine's loader interface hands out animated meshes; the static mesh
    // is its only frame, and the boxes of both are the same.
    SAnimatedMesh* animated = new SAnimatedMesh();
    animated->addMesh(mesh);
    mesh->drop();
    animated->recalculateBoundingBox();
    return animated;
}
