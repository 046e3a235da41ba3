#ifndef REDEZE_WORLD_CSHARED_MESH_BUFFER_H
#define REDEZE_WORLD_CSHARED_MESH_BUFFER_H

#include <memory>
#include <vector>

#include <irrlicht.h>

// One scene manager's mesh buffer over vertices and 16-bit indices that
// several scene managers share read-only (one track per process,
// world/Ctrack.h): the scene node and the selectors of each session read
// the same arrays, and each session has its own buffer object, reference
// count and material.
//
// The engine's interface also hands out writable vertices, indices,
// positions, normals and texture coordinates. The first such call (or an
// append) copies the arrays into this buffer, which from then on reads and
// writes its copy only; the shared arrays are reached through const
// pointers alone, so they are never written. The simulator's engine calls
// (drawing, the selectors) use the read-only accessors.
class Cshared_mesh_buffer : public irr::scene::IMeshBuffer
{
public:
    // The shared arrays: vertices (standard vertices) and indices, a box
    // that holds them; owner keeps them alive (the buffer holds it).
    struct arrays
    {
        std::vector<irr::video::S3DVertex> vertices;
        std::vector<irr::u16> indices;
        irr::core::aabbox3df box;
        irr::video::SMaterial material;
        irr::scene::E_HARDWARE_MAPPING vertex_mapping = irr::scene::EHM_NEVER;
        irr::scene::E_HARDWARE_MAPPING index_mapping = irr::scene::EHM_NEVER;
    };

    // Reads shared (not null) while owner lives; the material, the box and
    // the mapping hints start as shared's and are this buffer's own.
    Cshared_mesh_buffer(const arrays* shared, std::shared_ptr<const void> owner);

    Cshared_mesh_buffer(const Cshared_mesh_buffer&) = delete;
    Cshared_mesh_buffer& operator=(const Cshared_mesh_buffer&) = delete;

    // Whether this buffer still reads the shared arrays (no writable
    // accessor has been called).
    bool reads_shared() const { return !copied; }

    irr::video::SMaterial& getMaterial() override { return material; }
    const irr::video::SMaterial& getMaterial() const override { return material; }
    irr::video::E_VERTEX_TYPE getVertexType() const override { return irr::video::EVT_STANDARD; }
    const void* getVertices() const override { return vertices; }
    void* getVertices() override;
    irr::u32 getVertexCount() const override { return vertex_count; }
    irr::video::E_INDEX_TYPE getIndexType() const override { return irr::video::EIT_16BIT; }
    const irr::u16* getIndices() const override { return indices; }
    irr::u16* getIndices() override;
    irr::u32 getIndexCount() const override { return index_count; }
    const irr::core::aabbox3df& getBoundingBox() const override { return box; }
    void setBoundingBox(const irr::core::aabbox3df& new_box) override { box = new_box; }
    void recalculateBoundingBox() override;
    const irr::core::vector3df& getPosition(irr::u32 i) const override { return vertices[i].Pos; }
    irr::core::vector3df& getPosition(irr::u32 i) override;
    const irr::core::vector3df& getNormal(irr::u32 i) const override { return vertices[i].Normal; }
    irr::core::vector3df& getNormal(irr::u32 i) override;
    const irr::core::vector2df& getTCoords(irr::u32 i) const override { return vertices[i].TCoords; }
    irr::core::vector2df& getTCoords(irr::u32 i) override;
    void append(const void* const more_vertices, irr::u32 more_vertex_count,
                const irr::u16* const more_indices, irr::u32 more_index_count) override;
    void append(const irr::scene::IMeshBuffer* const other) override;
    irr::scene::E_HARDWARE_MAPPING getHardwareMappingHint_Vertex() const override { return vertex_mapping; }
    irr::scene::E_HARDWARE_MAPPING getHardwareMappingHint_Index() const override { return index_mapping; }
    void setHardwareMappingHint(irr::scene::E_HARDWARE_MAPPING hint,
                                irr::scene::E_BUFFER_TYPE buffer = irr::scene::EBT_VERTEX_AND_INDEX) override;
    void setDirty(irr::scene::E_BUFFER_TYPE buffer = irr::scene::EBT_VERTEX_AND_INDEX) override;
    irr::u32 getChangedID_Vertex() const override { return vertex_changes; }
    irr::u32 getChangedID_Index() const override { return index_changes; }

private:
    // Copies the shared arrays into own_vertices and own_indices, once.
    void copy_on_write();

    std::shared_ptr<const void> owner;
    const irr::video::S3DVertex* vertices;  // the shared arrays, or own_vertices once copied
    const irr::u16* indices;
    irr::u32 vertex_count;
    irr::u32 index_count;
    bool copied = false;
    std::vector<irr::video::S3DVertex> own_vertices;
    std::vector<irr::u16> own_indices;
    irr::video::SMaterial material;
    irr::core::aabbox3df box;
    irr::scene::E_HARDWARE_MAPPING vertex_mapping;
    irr::scene::E_HARDWARE_MAPPING index_mapping;
    irr::u32 vertex_changes = 1;
    irr::u32 index_changes = 1;
};

#endif
