#ifndef REDEZE_SESSION_CTRACK_CACHE_H
#define REDEZE_SESSION_CTRACK_CACHE_H

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Ctrack;

// One track per archive per process: the sessions on the same archive share
// its immutable data (world/Ctrack.h) instead of loading a copy each.
//
// Keyed by the archive: its absolute path and its bytes. A session's lookup
// reads the file whole and is handed the live track loaded from the same
// path and byte for byte the same content; any other file, or the same path
// rewritten since, gets a track of its own, so two different files never
// share. The cache keeps only weak references: a track is freed when the
// last session (the last scene node, selector or judge holding it) lets go,
// and loaded again by the next lookup.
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

    // The track of the archive file at path (as a Capp mounts it: case and
    // folders ignored), shared with every live holder of the same archive.
    // Null with the reason in error when the file cannot be read or the
    // archive check refuses it (the caller's own start-up then reports it
    // as usual), and for a folder or a missing file.
    std::shared_ptr<const Ctrack> track(const std::string& path, std::string& error);

    // Tracks alive now (held by someone), and tracks loaded so far.
    std::size_t live_tracks();
    std::size_t loads();

private:
    struct entry
    {
        std::string path;         // absolute
        std::vector<char> bytes;  // the archive file the track was loaded from
        std::weak_ptr<const Ctrack> track;
    };

    std::mutex mutex;
    std::vector<entry> entries;
    std::size_t loaded = 0;
};

#endif
