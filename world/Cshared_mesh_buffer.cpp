/*
 * Moves a mesh buffer from borrowed arrays to private ones the first time a caller could write to
 * them. Reads go through the vertices and indices pointers, which start on the borrowed arrays
 * until copy_on_write() turns them to own_vertices and own_indices. The writable accessors run
 * that step before handing out a pointer or reference, and append() runs it before adding
 * anything. Box, material and mapping hints are separate members, so changing them copies no
 * array.
 */
#include "world/Cshared_mesh_buffer.h"

using irr::u16;
using irr::u32;
using irr::video::S3DVertex;

// Only raw pointers and counts are taken from the arrays, so they must not be resized while this
// buffer still reads them.
Cshared_mesh_buffer::Cshared_mesh_buffer(const arrays* shared, std::shared_ptr<const void> owner)
    : owner(std::move(owner)),
      vertices(shared->vertices.data()),
      indices(shared->indices.data()),
      vertex_count(static_cast<u32>(shared->vertices.size())),
      index_count(static_cast<u32>(shared->indices.size())),
      material(shared->material),
      box(shared->box),
      vertex_mapping(shared->vertex_mapping),
      index_mapping(shared->index_mapping)
{
#ifdef _DEBUG
    setDebugName("Cshared_mesh_buffer");
#endif
}

void Cshared_mesh_buffer::copy_on_write()
{
    if (copied)
        return;
    // One flag covers both arrays, so asking for writable indices copies the vertices too.
    own_vertices.assign(vertices, vertices + vertex_count);
    own_indices.assign(indices, indices + index_count);
    vertices = own_vertices.data();
    indices = own_indices.data();
    copied = true;
}

// A call through a non-const buffer picks this overload even when the caller only reads, and so
// makes the copy.
void* Cshared_mesh_buffer::getVertices()
{
    copy_on_write();
    return own_vertices.data();
}

u16* Cshared_mesh_buffer::getIndices()
{
    copy_on_write();
    return own_indices.data();
}

irr::core::vector3df& Cshared_mesh_buffer::getPosition(u32 i)
{
    copy_on_write();
    return own_vertices[i].Pos;
}

irr::core::vector3df& Cshared_mesh_buffer::getNormal(u32 i)
{
    copy_on_write();
    return own_vertices[i].Normal;
}

irr::core::vector2df& Cshared_mesh_buffer::getTCoords(u32 i)
{
    copy_on_write();
    return own_vertices[i].TCoords;
}

void Cshared_mesh_buffer::recalculateBoundingBox()
{
    // As the engine's own buffers compute it.
    if (vertex_count == 0)
    {
        box.reset(0, 0, 0);
        return;
    }
    // Starting from the first vertex keeps the origin out of the box unless the mesh reaches it.
    box.reset(vertices[0].Pos);
    for (u32 i = 1; i < vertex_count; ++i)
        box.addInternalPoint(vertices[i].Pos);
}

void Cshared_mesh_buffer::append(const void* const more_vertices, u32 more_vertex_count,
                                 const u16* const more_indices, u32 more_index_count)
{
    // The engine's buffers: the vertices grow the box, the indices are
    // offset past the vertices already there.
    if (more_vertices == vertices)
        return;
    copy_on_write();
    // Taken before the vertices grow: with 4 present, an added index 2 is stored as 6.
    const u32 offset = vertex_count;
    const S3DVertex* added = static_cast<const S3DVertex*>(more_vertices);
    for (u32 i = 0; i < more_vertex_count; ++i)
    {
        own_vertices.push_back(added[i]);
        box.addInternalPoint(added[i].Pos);
    }
    for (u32 i = 0; i < more_index_count; ++i)
        own_indices.push_back(static_cast<u16>(more_indices[i] + offset));
    // push_back may have reallocated, so the read pointers are taken again.
    vertices = own_vertices.data();
    indices = own_indices.data();
    vertex_count = static_cast<u32>(own_vertices.size());
    index_count = static_cast<u32>(own_indices.size());
}

void Cshared_mesh_buffer::append(const irr::scene::IMeshBuffer* const)
{
    // The engine's own buffers do nothing here either.
}

void Cshared_mesh_buffer::setHardwareMappingHint(irr::scene::E_HARDWARE_MAPPING hint,
                                                 irr::scene::E_BUFFER_TYPE buffer)
{
    if (buffer == irr::scene::EBT_VERTEX_AND_INDEX || buffer == irr::scene::EBT_VERTEX)
        vertex_mapping = hint;
    if (buffer == irr::scene::EBT_VERTEX_AND_INDEX || buffer == irr::scene::EBT_INDEX)
        index_mapping = hint;
}

// The writable accessors and append() leave these counters alone; a caller that edits data signals
// it here.
void Cshared_mesh_buffer::setDirty(irr::scene::E_BUFFER_TYPE buffer)
{
    if (buffer == irr::scene::EBT_VERTEX_AND_INDEX || buffer == irr::scene::EBT_VERTEX)
        ++vertex_changes;
    if (buffer == irr::scene::EBT_VERTEX_AND_INDEX || buffer == irr::scene::EBT_INDEX)
        ++index_changes;
}
