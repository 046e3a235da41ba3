#include "archive/CLibzipArchiveLoader.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "archive/CLibzipFileArchive.h"
#include "archive/folder_members.h"
#include "files/input_file.h"

using namespace irr;

namespace
{
const std::string over_cap =
    "larger than the " + std::to_string(CLibzipFileArchive::archive_cap >> 20) + " MiB cap";
}  // namespace

CLibzipArchiveLoader::CLibzipArchiveLoader(io::IFileSystem* file_system)
    : file_system(file_system),
      checked(nullptr),
      checked_path(),
      checked_ignore_case(false),
      checked_ignore_paths(false)
{
}

CLibzipArchiveLoader::~CLibzipArchiveLoader()
{
    forget_checked();
}

void CLibzipArchiveLoader::forget_checked() const
{
    if (checked)
        checked->drop();
    checked = nullptr;
    checked_path = "";
}

bool CLibzipArchiveLoader::isALoadableFileFormat(const io::path& filename) const
{
    return core::hasFileExtension(filename, "zip", "pk3") ||
           (checked && file_system->getAbsolutePath(filename) == checked_path);
}

bool CLibzipArchiveLoader::isALoadableFileFormat(io::IReadFile* file) const
{
    unsigned char signature[4] = {0, 0, 0, 0};
    if (file->read(signature, 4) != 4 || signature[0] != 'P' || signature[1] != 'K')
        return false;
    return (signature[2] == 3 && signature[3] == 4) || (signature[2] == 5 && signature[3] == 6);
}

bool CLibzipArchiveLoader::isALoadableFileFormat(io::E_FILE_ARCHIVE_TYPE file_type) const
{
    return file_type == io::EFAT_ZIP;
}

io::IFileArchive* CLibzipArchiveLoader::createArchive(const io::path& filename, bool ignore_case,
                                                      bool ignore_paths) const
{
    if (checked && ignore_case == checked_ignore_case && ignore_paths == checked_ignore_paths &&
        file_system->getAbsolutePath(filename) == checked_path)
    {
        // Our reference goes to the caller, as for a new archive.
        CLibzipFileArchive* archive = checked;
        checked = nullptr;
        checked_path = "";
        return archive;
    }
    io::IReadFile* file = file_system->createAndOpenFile(filename);
    if (!file)
        return nullptr;
    io::IFileArchive* archive = createArchive(file, ignore_case, ignore_paths);
    file->drop();
    return archive;
}

io::IFileArchive* CLibzipArchiveLoader::createArchive(io::IReadFile* file, bool ignore_case,
                                                      bool ignore_paths) const
{
    // The engine keeps no reason; it logs that no loader could open the file.
    std::string error;
    return open(file, ignore_case, ignore_paths, error);
}

CLibzipFileArchive* CLibzipArchiveLoader::open(io::IReadFile* file, bool ignore_case, bool ignore_paths,
                                               std::string& error) const
{
    const long size = file->getSize();
    if (size < 0 || static_cast<unsigned long>(size) > CLibzipFileArchive::archive_cap)
    {
        error = over_cap;
        return nullptr;
    }
    std::vector<char> bytes(static_cast<std::size_t>(size));
    if (!file->seek(0) || (size > 0 && file->read(bytes.data(), static_cast<u32>(size)) != size))
    {
        error = "cannot be read";
        return nullptr;
    }
    return CLibzipFileArchive::open(file_system, file->getFileName(), bytes, ignore_case, ignore_paths,
                                    error);
}

bool CLibzipArchiveLoader::check_before_mount(
    const io::path& filename, bool ignore_case, bool ignore_paths, std::string& error,
    const std::shared_ptr<const Carchive_contents>& checked_contents)
{
    forget_checked();
    error.clear();
    if (checked_contents && checked_contents->ignore_case() == ignore_case &&
        checked_contents->ignore_paths() == ignore_paths)
    {
        checked_path = file_system->getAbsolutePath(filename);
        checked = CLibzipFileArchive::mount(file_system, checked_path, checked_contents);
        checked_ignore_case = ignore_case;
        checked_ignore_paths = ignore_paths;
        return true;
    }

    const std::string prefix = std::string("archive '") + filename.c_str() + "': ";
    // A folder's files are read as members and judged as an archive's,
    // never listed by the engine's own folder mount (recursively, past
    // every check and cap, and without end through a link to itself).
    std::error_code not_a_folder;
    if (std::filesystem::is_directory(filename.c_str(), not_a_folder))
    {
        std::string fault;
        const std::shared_ptr<const Carchive_contents> members =
            folder_members(filename.c_str(), ignore_case, ignore_paths, fault);
        if (!members)
        {
            error = prefix + fault;
            return false;
        }
        checked_path = file_system->getAbsolutePath(filename);
        checked = CLibzipFileArchive::mount(file_system, checked_path, members, io::EFAT_FOLDER);
        checked_ignore_case = ignore_case;
        checked_ignore_paths = ignore_paths;
        return true;
    }
    // Opened without waiting and judged on what was opened: a FIFO nobody
    // writes is refused, not waited on.
    std::string read, detail;
    const input_fault input =
        read_input_file(filename.c_str(), CLibzipFileArchive::archive_cap, read, detail);
    if (input == input_fault::missing)
        return true;
    if (input == input_fault::too_large)
    {
        error = prefix + over_cap;
        return false;
    }
    if (input == input_fault::cannot_open || input == input_fault::cannot_read)
    {
        error = prefix + "cannot be read";
        return false;
    }
    if (input != input_fault::none)
    {
        error = prefix + input_fault_text(input, detail, CLibzipFileArchive::archive_cap);
        return false;
    }
    const std::vector<char> bytes(read.begin(), read.end());
    read.clear();

    std::string fault;
    CLibzipFileArchive* archive = CLibzipFileArchive::open(
        file_system, file_system->getAbsolutePath(filename), bytes, ignore_case, ignore_paths, fault);
    if (!archive)
    {
        error = prefix + fault;
        return false;
    }
    checked = archive;
    checked_path = file_system->getAbsolutePath(filename);
    checked_ignore_case = ignore_case;
    checked_ignore_paths = ignore_paths;
    return true;
}
