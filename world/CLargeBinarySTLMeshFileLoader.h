#ifndef REDEZE_WORLD_CLARGEBINARYSTLMESHFILELOADER_H
#define REDEZE_WORLD_CLARGEBINARYSTLMESHFILELOADER_H

#include <irrlicht.h>

// Loads binary STL files of any size as a static mesh split into as many
// mesh buffers as 16-bit indices need (at most 65535 vertices each, no vertex
// shared between triangles). STL coordinates become scene units (mm)
// unchanged except z, which is negated: the files are right-handed, the
// engine's world frame is left-handed. Registered once with
// ISceneManager::addExternalMeshLoader, so it is asked before the engine's
// own STL loader, which cannot address more than 65535 vertices.
//
// The staging arrays are one pair for the whole process, shared by every
// loader (a scene manager each, most of which never load: the sessions on a
// shared track); loads take turns on them under one lock. One loader is
// still not reentrant: its loads share its record buffer.
class CLargeBinarySTLMeshFileLoader : public irr::scene::IMeshLoader
{
public:
    // Vertices one mesh buffer can address with 16-bit indices; 21845 triangles.
    static constexpr irr::u32 max_buffer_vertices = 65535;
    // Header (80 bytes, never examined) followed by the 32-bit triangle count.
    static constexpr irr::u32 header_size = 84;
    // Normal, three vertices (12 bytes each) and the 2-byte attribute count.
    static constexpr irr::u32 record_size = 50;

    CLargeBinarySTLMeshFileLoader();
    ~CLargeBinarySTLMeshFileLoader() override;

    CLargeBinarySTLMeshFileLoader(const CLargeBinarySTLMeshFileLoader&) = delete;
    CLargeBinarySTLMeshFileLoader& operator=(const CLargeBinarySTLMeshFileLoader&) = delete;

    // True when the name's extension (after its last '.') is "stl" in any case.
    bool isALoadableFileExtension(const irr::io::path& filename) const override;

    // A new mesh (one reference, for the caller) whose only frame holds the
    // buffers, or 0 when the staging arrays are missing or the file is shorter
    // than its triangle count implies: a mesh is either complete or absent.
    irr::scene::IAnimatedMesh* createMesh(irr::io::IReadFile* file) override;

    // True when a file of file_size bytes holds the header and count records.
    static bool holds_all_records(long file_size, irr::u32 count);

    // Writes the three vertices of one 50-byte little-endian record to out[0..2]
    // in the order STL vertex 2, 1, 3, with z of positions and normal negated.
    static void decode_record(const irr::u8* bytes, irr::video::S3DVertex* out);

    // Staging area for one mesh buffer, the process's, rewritten by every
    // load. 0 if its allocation failed, in which case nothing loads.
    irr::video::S3DVertex* vertices;
    // indices[k] == k for k = 0 ... 65534, never changed after construction.
    irr::u16* indices;
    // The last triangle record read.
    irr::u8 record[record_size];
};

#endif
