#include "session/Ctrack_cache.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <irrlicht.h>

#include "app/CLibzipFileArchive.h"
#include "world/CLargeBinarySTLMeshFileLoader.h"
#include "world/Ctrack.h"

namespace fs = std::filesystem;
using namespace irr;

namespace
{
// The archive file whole, never more than the archive cap (the path may
// name a device that never ends); false when it cannot be read or is over.
bool read_archive(const fs::path& path, std::vector<char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::size_t block = 1 << 16;
    while (in && bytes.size() <= CLibzipFileArchive::archive_cap)
    {
        const std::size_t done = bytes.size();
        bytes.resize(done + block);
        in.read(bytes.data() + done, static_cast<std::streamsize>(block));
        bytes.resize(done + static_cast<std::size_t>(in.gcount()));
    }
    return !in.bad() && bytes.size() <= CLibzipFileArchive::archive_cap;
}

// The track in bytes, loaded in a null device of its own (no window, no log
// lines) with the archive mounted as a Capp mounts it.
std::shared_ptr<const Ctrack> load_track(const std::string& path, const std::vector<char>& bytes,
                                         std::string& error)
{
    SIrrlichtCreationParameters parameters;
    parameters.DriverType = video::EDT_NULL;
    parameters.LoggingLevel = ELL_NONE;
    IrrlichtDevice* device = createDeviceEx(parameters);
    if (!device)
    {
        error = "no engine device to load the track in";
        return nullptr;
    }
    scene::ISceneManager* smgr = device->getSceneManager();
    scene::IMeshLoader* stl_loader = new CLargeBinarySTLMeshFileLoader();
    smgr->addExternalMeshLoader(stl_loader);
    stl_loader->drop();
    io::IFileSystem* files = device->getFileSystem();
    std::shared_ptr<const Ctrack> track;
    std::string fault;
    CLibzipFileArchive* archive = CLibzipFileArchive::open(files, path.c_str(), bytes, true, true, fault);
    if (!archive)
        error = "archive '" + path + "': " + fault;
    else
    {
        // The file system takes our reference (it does not grab the
        // archive, and drops it when it goes).
        files->addFileArchive(archive);
        track = std::make_shared<const Ctrack>(smgr);
    }
    device->closeDevice();
    device->drop();
    return track;
}
}  // namespace

Ctrack_cache& Ctrack_cache::process()
{
    static Ctrack_cache cache;
    return cache;
}

std::shared_ptr<const Ctrack> Ctrack_cache::track(const std::string& path, std::string& error)
{
    error.clear();
    std::error_code fault;
    const fs::path file = fs::absolute(fs::path(path), fault).lexically_normal();
    if (fault || !fs::is_regular_file(file, fault))
    {
        error = "archive '" + path + "': not a file";
        return nullptr;
    }
    std::vector<char> bytes;
    if (!read_archive(file, bytes))
    {
        error = "archive '" + path + "': cannot be read";
        return nullptr;
    }

    std::lock_guard<std::mutex> lock(mutex);
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [](const entry& e) { return e.track.expired(); }),
        entries.end());
    for (const entry& e : entries)
        if (e.path == file.string() && e.bytes.size() == bytes.size() &&
            std::memcmp(e.bytes.data(), bytes.data(), bytes.size()) == 0)
            if (std::shared_ptr<const Ctrack> live = e.track.lock())
                return live;

    std::shared_ptr<const Ctrack> loaded_track = load_track(file.string(), bytes, error);
    if (!loaded_track)
        return nullptr;
    ++loaded;
    entries.push_back(entry{file.string(), std::move(bytes), loaded_track});
    return loaded_track;
}

std::size_t Ctrack_cache::live_tracks()
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [](const entry& e) { return !e.track.expired(); }));
}

std::size_t Ctrack_cache::loads()
{
    std::lock_guard<std::mutex> lock(mutex);
    return loaded;
}
