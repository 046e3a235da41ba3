#include "session/Ctrack_cache.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <irrlicht.h>

#include "archive/CLibzipFileArchive.h"
#include "archive/Carchive_contents.h"
#include "files/input_file.h"
#include "world/CLargeBinarySTLMeshFileLoader.h"
#include "world/Ctrack.h"

namespace fs = std::filesystem;
using namespace irr;

namespace
{
// The archive file whole, never more than the archive cap, opened without
// waiting (files/input_file.h: a FIFO or a device is refused); false when
// it cannot be read or is over.
bool read_archive(const fs::path& path, std::vector<char>& bytes)
{
    std::string read, detail;
    if (read_input_file(path.string(), CLibzipFileArchive::archive_cap, read, detail) != input_fault::none)
        return false;
    bytes.assign(read.begin(), read.end());
    return true;
}

// The track on contents, loaded in a null device of its own (no window, no
// log lines) with contents mounted as a Capp mounts them.
std::shared_ptr<const Ctrack> load_track(const std::string& path,
                                         const std::shared_ptr<const Carchive_contents>& contents,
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
    // The file system takes our reference (it does not grab the archive,
    // and drops it when it goes).
    files->addFileArchive(CLibzipFileArchive::mount(files, path.c_str(), contents));
    std::shared_ptr<const Ctrack> track = std::make_shared<const Ctrack>(smgr);
    device->closeDevice();
    device->drop();
    return track;
}
}  // namespace

// Owns both halves of a shared_archive: the pointers handed out alias it.
struct Ctrack_cache::loaded_archive
{
    std::shared_ptr<const Carchive_contents> contents;
    std::shared_ptr<const Ctrack> track;
};

Ctrack_cache& Ctrack_cache::process()
{
    static Ctrack_cache cache;
    return cache;
}

std::shared_ptr<const Ctrack> Ctrack_cache::track(const std::string& path, std::string& error)
{
    return archive(path, error).track;
}

void Ctrack_cache::add_members(const std::string& name,
                               const std::shared_ptr<const Carchive_contents>& members)
{
    std::lock_guard<std::mutex> lock(mutex);
    made.erase(std::remove_if(made.begin(), made.end(),
                              [&name](const made_entry& e) { return e.name == name || e.members.expired(); }),
               made.end());
    made.push_back(made_entry{name, members, {}});
}

std::shared_ptr<const Carchive_contents> Ctrack_cache::made_members(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const made_entry& e : made)
        if (e.name == name)
            return e.members.lock();
    return nullptr;
}

Ctrack_cache::shared_archive Ctrack_cache::archive(const std::string& path, std::string& error)
{
    error.clear();
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (made_entry& e : made)
            if (e.name == path)
            {
                const std::shared_ptr<const Carchive_contents> members = e.members.lock();
                if (!members)
                    break;
                std::shared_ptr<const loaded_archive> live = e.loaded.lock();
                if (!live)
                {
                    std::shared_ptr<const Ctrack> track = load_track(path, members, error);
                    if (!track)
                        return shared_archive();
                    ++loaded;
                    live = std::make_shared<const loaded_archive>(loaded_archive{members, std::move(track)});
                    e.loaded = live;
                }
                return shared_archive{std::shared_ptr<const Ctrack>(live, live->track.get()),
                                      std::shared_ptr<const Carchive_contents>(live, live->contents.get())};
            }
    }
    std::error_code fault;
    const fs::path file = fs::absolute(fs::path(path), fault).lexically_normal();
    if (fault || !fs::is_regular_file(file, fault))
    {
        error = "archive '" + path + "': not a file";
        return shared_archive();
    }
    std::vector<char> bytes;
    if (!read_archive(file, bytes))
    {
        error = "archive '" + path + "': cannot be read";
        return shared_archive();
    }

    std::lock_guard<std::mutex> lock(mutex);
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [](const entry& e) { return e.loaded.expired(); }),
        entries.end());
    std::shared_ptr<const loaded_archive> live;
    for (const entry& e : entries)
        if (e.path == file.string() && e.bytes.size() == bytes.size() &&
            std::memcmp(e.bytes.data(), bytes.data(), bytes.size()) == 0)
            if ((live = e.loaded.lock()))
                break;

    if (!live)
    {
        // Checked as a Capp mounts the archive: case and folders ignored.
        std::string refusal;
        const std::shared_ptr<const Carchive_contents> contents =
            Carchive_contents::check(bytes, true, true, refusal);
        if (!contents)
        {
            error = "archive '" + file.string() + "': " + refusal;
            return shared_archive();
        }
        std::shared_ptr<const Ctrack> track = load_track(file.string(), contents, error);
        if (!track)
            return shared_archive();
        ++loaded;
        live = std::make_shared<const loaded_archive>(loaded_archive{contents, std::move(track)});
        entries.push_back(entry{file.string(), std::move(bytes), live});
    }
    return shared_archive{std::shared_ptr<const Ctrack>(live, live->track.get()),
                          std::shared_ptr<const Carchive_contents>(live, live->contents.get())};
}

std::size_t Ctrack_cache::live_tracks()
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [](const entry& e) { return !e.loaded.expired(); }) +
        std::count_if(made.begin(), made.end(), [](const made_entry& e) { return !e.loaded.expired(); }));
}

std::size_t Ctrack_cache::loads()
{
    std::lock_guard<std::mutex> lock(mutex);
    return loaded;
}
