#ifndef REDEZE_ARCHIVE_CLIBZIPFILEARCHIVE_H
#define REDEZE_ARCHIVE_CLIBZIPFILEARCHIVE_H

#include <memory>
#include <string>
#include <vector>

#include <irrlicht.h>

#include "archive/Carchive_contents.h"

// A ZIP archive mounted in one engine device's file system, serving its
// members from memory: their bytes checked and inflated once
// (archive/Carchive_contents.h says what is accepted and the caps), read-only
// and shared by every mount of the same contents, one per device. Only the
// file list and the read files handed out are the mount's own.
//
// The file list is the engine's own (IFileSystem::createEmptyFileList), so
// names are looked up exactly as the engine's zip reader looks them up for
// the same ignore_case and ignore_paths flags; entries ending in '/' are
// listed as folders and open, as there, as their (normally no) bytes.
class CLibzipFileArchive : public irr::io::IFileArchive
{
public:
    // The check's caps, bytes (Carchive_contents).
    static const irr::u32 member_cap = Carchive_contents::member_cap;
    static const irr::u32 archive_cap = Carchive_contents::archive_cap;

    // The archive whose file bytes are `bytes`, checked and read whole
    // (Carchive_contents::check), mounted on contents of its own; path is
    // the list's path (the engine's readers use the absolute file name).
    // Null when the archive is refused, with the fault in error, e.g.
    // "member 'arche.STL': CRC mismatch" or "not a zip archive".
    static CLibzipFileArchive* open(irr::io::IFileSystem* file_system, const irr::io::path& path,
                                    const std::vector<char>& bytes, bool ignore_case, bool ignore_paths,
                                    std::string& error);
    // An archive of file_system serving contents, checked already, with the
    // file-list flags they were checked for; path as for open. The contents
    // are shared, not copied: every mount of them reads the same bytes.
    // type is what getType() says: EFAT_FOLDER for a folder's files read as
    // members (archive/folder_members.h).
    static CLibzipFileArchive* mount(irr::io::IFileSystem* file_system, const irr::io::path& path,
                                     const std::shared_ptr<const Carchive_contents>& contents,
                                     irr::io::E_FILE_ARCHIVE_TYPE type = irr::io::EFAT_ZIP);

    ~CLibzipFileArchive() override;

    // A fresh read file holding a copy of the member's bytes, named by the
    // list's full name; null for names not in the list. Safe beside other
    // mounts of the same contents in other threads: only their bytes are
    // read.
    irr::io::IReadFile* createAndOpenFile(const irr::io::path& filename) override;
    irr::io::IReadFile* createAndOpenFile(irr::u32 index) override;

    const irr::io::IFileList* getFileList() const override;
    irr::io::E_FILE_ARCHIVE_TYPE getType() const override;

    // What the mount serves, shared with the other mounts of it.
    const std::shared_ptr<const Carchive_contents>& contents() const { return contents_; }

private:
    CLibzipFileArchive(irr::io::IFileSystem* file_system, irr::io::IFileList* files,
                       const std::shared_ptr<const Carchive_contents>& contents,
                       irr::io::E_FILE_ARCHIVE_TYPE type);
    CLibzipFileArchive(const CLibzipFileArchive&) = delete;
    CLibzipFileArchive& operator=(const CLibzipFileArchive&) = delete;

    // Not grabbed: the file system owns its archives.
    irr::io::IFileSystem* file_system;
    // This device's list; its IDs index contents_->members().
    irr::io::IFileList* files;
    const std::shared_ptr<const Carchive_contents> contents_;
    const irr::io::E_FILE_ARCHIVE_TYPE type;
};

#endif
