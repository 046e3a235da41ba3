#ifndef REDEZE_ARCHIVE_CLIBZIPARCHIVELOADER_H
#define REDEZE_ARCHIVE_CLIBZIPARCHIVELOADER_H

#include <memory>
#include <string>

#include <irrlicht.h>

class Carchive_contents;
class CLibzipFileArchive;

// Opens ZIP archives (.zip, .pk3, or any file starting with a ZIP
// signature) as CLibzipFileArchive: read whole and checked by libzip, see
// there for what is accepted and the caps.
//
// The file system asks the newest loader first, by name and then by
// content; when a loader gives no archive it goes on to the next one, and
// the engine's own zip reader, which trusts every size field, comes after
// us. So being asked first is not enough to keep a damaged archive from
// that reader: check_before_mount() reads and judges the file before the
// mount call, start-up ends when it fails, and the mount that follows is
// handed the very archive the check read. The file is read once, and one
// replaced between the check and the mount never reaches the engine.
class CLibzipArchiveLoader : public irr::io::IArchiveLoader
{
public:
    // file_system: the one this loader is added to (not grabbed: it owns us).
    explicit CLibzipArchiveLoader(irr::io::IFileSystem* file_system);
    ~CLibzipArchiveLoader() override;

    // ".zip" and ".pk3", like the engine's reader, and the path of the
    // archive check_before_mount() accepted, whatever its name.
    bool isALoadableFileFormat(const irr::io::path& filename) const override;
    // A file starting with a local header or an end-of-directory record.
    bool isALoadableFileFormat(irr::io::IReadFile* file) const override;
    bool isALoadableFileFormat(irr::io::E_FILE_ARCHIVE_TYPE file_type) const override;

    // The archive check_before_mount() accepted for this path and flags,
    // given up to the caller; otherwise the file read and checked now.
    irr::io::IFileArchive* createArchive(const irr::io::path& filename, bool ignore_case,
                                         bool ignore_paths) const override;
    irr::io::IFileArchive* createArchive(irr::io::IReadFile* file, bool ignore_case,
                                         bool ignore_paths) const override;

    // Reads and checks the archive file at filename (on disk, not in an
    // archive already mounted) before IFileSystem::addFileArchive is called
    // with the same path and flags, and keeps it for that call. False with
    // one line in error, e.g. "archive 'sim.pk3': member 'arche.STL': CRC
    // mismatch", when the file is there and refused, and also when it is a
    // FIFO or a device ("archive 'p': is a FIFO, not a file"). True when it
    // is accepted, and also when there is no file at that path: that goes
    // to the engine as before (nothing mounts). A folder's files are read
    // as the archive's members and judged so (archive/folder_members.h),
    // and the mount serves them (of type EFAT_FOLDER): the engine's own
    // folder mount never sees the folder.
    //
    // checked_contents, when given and checked for the same flags: the
    // members of the file at filename as another read of it checked them
    // already (the track cache's, session/Ctrack_cache.h). Then nothing is
    // read: true, and the mount serves those very bytes, shared and not
    // copied, so that the sessions on one archive hold one copy of its
    // members between them, and what the mount serves is what the cache's
    // track was loaded from even if the file has changed since.
    bool check_before_mount(const irr::io::path& filename, bool ignore_case, bool ignore_paths,
                            std::string& error,
                            const std::shared_ptr<const Carchive_contents>& checked_contents = nullptr);

    // The archive held by file, or null with the fault in error.
    CLibzipFileArchive* open(irr::io::IReadFile* file, bool ignore_case, bool ignore_paths,
                             std::string& error) const;

private:
    CLibzipArchiveLoader(const CLibzipArchiveLoader&) = delete;
    CLibzipArchiveLoader& operator=(const CLibzipArchiveLoader&) = delete;

    void forget_checked() const;

    irr::io::IFileSystem* file_system;
    // The archive check_before_mount() read, until the mount takes it. The
    // engine's interface makes createArchive const; handing the archive
    // over is the one change it makes.
    mutable CLibzipFileArchive* checked;
    mutable irr::io::path checked_path;  // absolute
    mutable bool checked_ignore_case;
    mutable bool checked_ignore_paths;
};

#endif
