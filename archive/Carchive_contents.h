#ifndef REDEZE_ARCHIVE_CARCHIVE_CONTENTS_H
#define REDEZE_ARCHIVE_CARCHIVE_CONTENTS_H

#include <memory>
#include <string>
#include <vector>

#include <irrlicht.h>

// A ZIP archive's members, checked and inflated once: what an archive
// mount (CLibzipFileArchive) serves its files from. The bytes of an
// archive are read whole and checked by libzip when these are made, so
// that a damaged archive is refused at start-up rather than half-way
// through a run; the engine's own zip reader trusts every size field of the
// headers, this check trusts none.
//
// An archive is accepted only when
// - it is not empty and libzip opens it with its consistency check (ZIP_CHECKCONS: the central
//   directory agrees with every local header);
// - every member is stored or deflated (no other method, however common) and
//   not encrypted;
// - every name is relative: not empty, no leading '/' or '\', no drive
//   letter, no ".." component;
// - no two files have the same name as a file list sees it (case and
//   folders ignored when the list ignores them), so a lookup can never pick
//   one of two members by chance;
// - no member inflates to more than member_cap bytes, and all of them
//   together, like the archive file itself, to no more than archive_cap
//   bytes; both are judged on the declared sizes before anything is
//   inflated, and a stream that inflates past its declared size is stopped
//   there;
// - every member inflates to exactly its declared size and CRC-32.
// Otherwise check() names the first fault found, in the order above.
//
// Never written after check() made it, so any number of threads may read
// it at once and any number of mounts (one per engine device, one device
// per session) may serve their files from the same one: the only way to
// make one is check(), which computes every member before anyone can see
// it; there is no non-const member function and no mutable member; holders
// keep it as std::shared_ptr<const Carchive_contents>. It holds no engine
// object: each mount has its own file list and hands out read files of its
// own, each with a copy of a member's bytes, so no engine reference count is
// ever shared between devices.
class Carchive_contents
{
public:
    // Largest inflated size of one member, bytes (64 MiB). The program's
    // largest member, the floor texture, is 0.8 MB.
    static const irr::u32 member_cap = 64u << 20;
    // Largest archive file, and largest sum of the inflated members, bytes
    // (256 MiB).
    static const irr::u32 archive_cap = 256u << 20;

    // One member as the archive's directory names it, in the archive's
    // order (its index there is the file lists' ID).
    struct member
    {
        std::string name;         // as stored, '/' or '\' between folders
        bool folder = false;      // the name ends in '/' or '\'
        std::vector<char> bytes;  // inflated; size() is the declared size
    };

    // The members of the archive whose file bytes are `bytes`, checked for
    // a file list with the flags given (the duplicate-name rule depends on
    // them). Null when the archive is refused, with the fault in error, e.g.
    // "member 'arche.STL': CRC mismatch" or "not a zip archive".
    static std::shared_ptr<const Carchive_contents> check(const std::vector<char>& bytes, bool ignore_case,
                                                          bool ignore_paths, std::string& error);

    // Members made in memory (a generated track's), judged by the rules
    // above that concern names and sizes: relative names, the caps, no two
    // of one name for a file list with these flags. Null with the fault in
    // error. Each member's folder flag is set from its name.
    static std::shared_ptr<const Carchive_contents> from_members(std::vector<member> members,
                                                                 bool ignore_case, bool ignore_paths,
                                                                 std::string& error);

    Carchive_contents(const Carchive_contents&) = delete;
    Carchive_contents& operator=(const Carchive_contents&) = delete;

    const std::vector<member>& members() const { return members_; }
    // The member stored under exactly this name, or null.
    const member* find(const std::string& name) const;
    // The file-list flags check() judged the names for.
    bool ignore_case() const { return ignore_case_; }
    bool ignore_paths() const { return ignore_paths_; }

private:
    Carchive_contents(std::vector<member>&& members, bool ignore_case, bool ignore_paths);

    const std::vector<member> members_;
    const bool ignore_case_;
    const bool ignore_paths_;
};

#endif
