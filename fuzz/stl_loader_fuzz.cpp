// Any bytes as an STL file: the loader must either refuse them or build a
// mesh that matches the triangle count the bytes declare, and never read
// outside the file or its own arrays.

#include <cstddef>
#include <cstdint>

#include <irrlicht.h>

#include "fuzz/fuzz_engine.h"
#include "world/CLargeBinarySTLMeshFileLoader.h"

namespace
{

// One device and one loader for the whole process, as in the program.
struct fuzz_world
{
    fuzz_world() : device(fuzz_engine()), loader(new CLargeBinarySTLMeshFileLoader()) {}

    irr::IrrlichtDevice* device;
    CLargeBinarySTLMeshFileLoader* loader;
};

fuzz_world& world()
{
    static fuzz_world instance;
    return instance;
}

irr::u32 declared_count(const uint8_t* data)
{
    return static_cast<irr::u32>(data[80]) | (static_cast<irr::u32>(data[81]) << 8) |
           (static_cast<irr::u32>(data[82]) << 16) | (static_cast<irr::u32>(data[83]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_world& w = world();
    // The memory file only reads; the engine's interface is not const-correct.
    irr::io::IReadFile* file = w.device->getFileSystem()->createMemoryReadFile(
        const_cast<uint8_t*>(data), static_cast<irr::s32>(size), "fuzz.stl", false);
    irr::scene::IAnimatedMesh* mesh = w.loader->createMesh(file);
    file->drop();
    if (!mesh)
        return 0;

    // A mesh only from a file that holds every record it declares.
    if (size < CLargeBinarySTLMeshFileLoader::header_size)
        __builtin_trap();
    const irr::u64 count = declared_count(data);
    if (size <
        CLargeBinarySTLMeshFileLoader::header_size + CLargeBinarySTLMeshFileLoader::record_size * count)
        __builtin_trap();

    // Full buffers, then one holding the rest; three vertices per triangle.
    const irr::u32 buffers = mesh->getMeshBufferCount();
    if (buffers == 0 || mesh->getFrameCount() != 1)
        __builtin_trap();
    irr::u64 vertices = 0;
    for (irr::u32 b = 0; b < buffers; ++b)
    {
        const irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        const irr::u32 n = buffer->getVertexCount();
        if (n != buffer->getIndexCount() || n > CLargeBinarySTLMeshFileLoader::max_buffer_vertices ||
            (b + 1 < buffers && n != CLargeBinarySTLMeshFileLoader::max_buffer_vertices))
            __builtin_trap();
        vertices += n;
        if (b + 1 == buffers && n == 0 && count != 0)
            __builtin_trap();
    }
    if (vertices != 3 * count)
        __builtin_trap();

    mesh->drop();
    return 0;
}
