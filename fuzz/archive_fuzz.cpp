// Any bytes as a pak archive: the loader either refuses them with a
// one-line reason, or gives an archive whose every listed member opens,
// holds the size the list shows, stays within the caps and is found again
// by its own name, with case and folders ignored as the program mounts.

#include <cstddef>
#include <cstdint>
#include <string>

#include <irrlicht.h>

#include "archive/CLibzipArchiveLoader.h"
#include "archive/CLibzipFileArchive.h"
#include "fuzz/fuzz_engine.h"

namespace
{

// One device and one loader for the whole process, as in the program.
struct fuzz_world
{
    fuzz_world() : device(fuzz_engine()), loader(new CLibzipArchiveLoader(device->getFileSystem())) {}

    irr::IrrlichtDevice* device;
    CLibzipArchiveLoader* loader;
};

fuzz_world& world()
{
    static fuzz_world instance;
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_world& w = world();
    irr::io::IFileSystem* file_system = w.device->getFileSystem();
    // The memory file only reads; the engine's interface is not const-correct.
    irr::io::IReadFile* file = file_system->createMemoryReadFile(
        const_cast<uint8_t*>(data), static_cast<irr::s32>(size), "fuzz.pk3", false);
    std::string error;
    CLibzipFileArchive* archive = w.loader->open(file, true, true, error);
    file->drop();
    if (!archive)
    {
        if (error.empty() || error.find('\n') != std::string::npos)
            __builtin_trap();
        return 0;
    }
    if (!error.empty())
        __builtin_trap();

    const irr::io::IFileList* list = archive->getFileList();
    irr::u64 total = 0;
    std::string bytes;
    for (irr::u32 i = 0; i < list->getFileCount(); ++i)
    {
        irr::io::IReadFile* member = archive->createAndOpenFile(i);
        if (!member)
            __builtin_trap();
        const long member_size = member->getSize();
        if (member_size < 0 || static_cast<irr::u64>(member_size) != list->getFileSize(i) ||
            static_cast<irr::u64>(member_size) > CLibzipFileArchive::member_cap)
            __builtin_trap();
        total += static_cast<irr::u64>(member_size);
        bytes.resize(static_cast<std::size_t>(member_size));
        if (member_size > 0 && member->read(&bytes[0], static_cast<irr::u32>(member_size)) != member_size)
            __builtin_trap();
        member->drop();
        // No two files share a name: each is found again as itself.
        if (!list->isDirectory(i) && list->findFile(list->getFullFileName(i)) != static_cast<irr::s32>(i))
            __builtin_trap();
    }
    if (total > CLibzipFileArchive::archive_cap)
        __builtin_trap();
    archive->drop();
    return 0;
}
