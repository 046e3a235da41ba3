#ifndef REDEZE_SESSION_CTRACK_CACHE_H
#define REDEZE_SESSION_CTRACK_CACHE_H

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Carchive_contents;
class Ctrack;

// One track per archive per process: the sessions on the same archive share
// its immutable data (world/Ctrack.h) and its checked, inflated members
// (archive/Carchive_contents.h) instead of loading a copy each. Both come from
// one read of the file: the track is loaded from the very members a
// session then mounts (Capp_options::archive_contents), so a file rewritten
// while a session starts cannot give it a track of one version and the
// settings and textures of another.
//
// Keyed by the archive: its absolute path and its bytes. A session's lookup
// reads the file whole and is handed the live track loaded from the same
// path and byte for byte the same content; any other file, or the same path
// rewritten since, gets a track of its own, so two different files never
// share. The cache keeps only weak references: a track and its members are
// freed together when the last session (the last mount, scene node,
// selector or judge holding either) lets go, and loaded again by the next
// lookup.
//
// Thread-safe: lookups and loads are serialised by one mutex, and a track
// is built completely, in a private null device of the loading thread,
// before any other thread can see it; from then on it is only read. Loading
// creates and destroys an engine device, which restarts the engine's
// process-wide virtual timer as every device creation does: call it where
// a session may create its device (the sessions' engine lock).
class Ctrack_cache
{
public:
    // The cache every session of the process uses.
    static Ctrack_cache& process();

    Ctrack_cache() = default;
    Ctrack_cache(const Ctrack_cache&) = delete;
    Ctrack_cache& operator=(const Ctrack_cache&) = delete;

    // What the sessions on one archive share: set both in a Capp's options
    // (Capp_options::track and archive_contents). Either keeps the other
    // alive.
    struct shared_archive
    {
        std::shared_ptr<const Ctrack> track;
        // Checked for a mount that ignores case and folders, as a Capp mounts.
        std::shared_ptr<const Carchive_contents> contents;
    };

    // The track and the members of the archive file at path (as a Capp
    // mounts it: case and folders ignored), shared with every live holder of
    // the same archive. Both null, with the reason in error, when the file
    // cannot be read or the archive check refuses it (the caller's own
    // start-up then reports it as usual), and for a folder or a missing file.
    shared_archive archive(const std::string& path, std::string& error);
    // archive(path, error).track.
    std::shared_ptr<const Ctrack> track(const std::string& path, std::string& error);

    // Members made in memory (a generated track's, checked by
    // Carchive_contents::from_members) under a name that no file need have,
    // e.g. "(generated)/random-easy-7.pk3": while the caller holds them,
    // archive(name) gives their track (loaded at its first call, as a file's
    // would be, and shared by every session on the same name) instead of
    // reading a file, so that a session started on that name drives on them.
    // A later call with the same name and other members replaces them for
    // the sessions started after it. The cache keeps only a weak reference.
    void add_members(const std::string& name, const std::shared_ptr<const Carchive_contents>& members);
    // The members added under name and still held, or null.
    std::shared_ptr<const Carchive_contents> made_members(const std::string& name);

    // Tracks alive now (held by someone), and tracks loaded so far.
    std::size_t live_tracks();
    std::size_t loads();

private:
    // A track with the members it was loaded from (Ctrack_cache.cpp).
    struct loaded_archive;
    struct entry
    {
        std::string path;         // absolute
        std::vector<char> bytes;  // the archive file the track was loaded from
        std::weak_ptr<const loaded_archive> loaded;
    };
    // Members made in memory, by the name they were added under.
    struct made_entry
    {
        std::string name;
        std::weak_ptr<const Carchive_contents> members;
        std::weak_ptr<const loaded_archive> loaded;
    };

    std::mutex mutex;
    std::vector<entry> entries;
    std::vector<made_entry> made;
    std::size_t loaded = 0;
};

#endif
