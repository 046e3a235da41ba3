#ifndef REDEZE_APP_CLIBZIPFILEARCHIVE_H
#define REDEZE_APP_CLIBZIPFILEARCHIVE_H

#include <string>
#include <vector>

#include <irrlicht.h>

// A ZIP archive read whole by libzip when it is opened: every member is
// checked and inflated then, so that a damaged archive is refused at start-up
// rather than half-way through a run, and members are served from memory
// afterwards. The engine's own zip reader trusts every size field of the
// headers; this one trusts none.
//
// An archive is accepted only when
// - it is not empty and libzip opens it with its consistency check (ZIP_CHECKCONS: the central
//   directory agrees with every local header);
// - every member is stored or deflated (no other method, however common) and
//   not encrypted;
// - every name is relative: not empty, no leading '/' or '\', no drive
//   letter, no ".." component;
// - no two files have the same name as the file list sees it (case and
//   folders ignored when the list ignores them), so a lookup can never pick
//   one of two members by chance;
// - no member inflates to more than member_cap bytes, and all of them
//   together, like the archive file itself, to no more than archive_cap
//   bytes; both are judged on the declared sizes before anything is
//   inflated, and a stream that inflates past its declared size is stopped
//   there;
// - every member inflates to exactly its declared size and CRC-32.
// Otherwise open() names the first fault found, in the order above.
//
// The file list is the engine's own (IFileSystem::createEmptyFileList), so
// names are looked up exactly as the engine's zip reader looks them up for
// the same ignore_case and ignore_paths flags; entries ending in '/' are
// listed as folders and open, as there, as their (normally no) bytes.
class CLibzipFileArchive : public irr::io::IFileArchive
{
public:
    // Largest inflated size of one member, bytes (64 MiB). The program's
    // largest member, the floor texture, is 0.8 MB.
    static const irr::u32 member_cap = 64u << 20;
    // Largest archive file, and largest sum of the inflated members, bytes
    // (256 MiB).
    static const irr::u32 archive_cap = 256u << 20;

    // The archive whose file bytes are `bytes`, checked and read whole; path
    // is the list's path (the engine's readers use the absolute file name).
    // Null when the archive is refused, with the fault in error, e.g.
    // "member 'arche.STL': CRC mismatch" or "not a zip archive".
    static CLibzipFileArchive* open(irr::io::IFileSystem* file_system, const irr::io::path& path,
                                    const std::vector<char>& bytes, bool ignore_case, bool ignore_paths,
                                    std::string& error);

    ~CLibzipFileArchive() override;

    // A fresh read file holding a copy of the member's bytes, named by the
    // list's full name; null for names not in the list.
    irr::io::IReadFile* createAndOpenFile(const irr::io::path& filename) override;
    irr::io::IReadFile* createAndOpenFile(irr::u32 index) override;

    const irr::io::IFileList* getFileList() const override;
    irr::io::E_FILE_ARCHIVE_TYPE getType() const override;

private:
    CLibzipFileArchive(irr::io::IFileSystem* file_system, irr::io::IFileList* files,
                       std::vector<std::vector<char>>&& contents);
    CLibzipFileArchive(const CLibzipFileArchive&) = delete;
    CLibzipFileArchive& operator=(const CLibzipFileArchive&) = delete;

    // Not grabbed: the file system owns its archives.
    irr::io::IFileSystem* file_system;
    irr::io::IFileList* files;
    // Inflated bytes by member index in the archive, the list's IDs.
    std::vector<std::vector<char>> contents;
};

#endif
