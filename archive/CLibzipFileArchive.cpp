#include "archive/CLibzipFileArchive.h"

#include <cstring>

using namespace irr;

CLibzipFileArchive* CLibzipFileArchive::open(io::IFileSystem* file_system, const io::path& path,
                                             const std::vector<char>& bytes, bool ignore_case,
                                             bool ignore_paths, std::string& error)
{
    const std::shared_ptr<const Carchive_contents> contents =
        Carchive_contents::check(bytes, ignore_case, ignore_paths, error);
    return contents ? mount(file_system, path, contents) : nullptr;
}

CLibzipFileArchive* CLibzipFileArchive::mount(io::IFileSystem* file_system, const io::path& path,
                                              const std::shared_ptr<const Carchive_contents>& contents,
                                              io::E_FILE_ARCHIVE_TYPE type)
{
    const std::vector<Carchive_contents::member>& members = contents->members();
    io::IFileList* files =
        file_system->createEmptyFileList(path, contents->ignore_case(), contents->ignore_paths());
    for (std::size_t i = 0; i < members.size(); ++i)
        files->addItem(members[i].name.c_str(), 0, static_cast<u32>(members[i].bytes.size()),
                       members[i].folder, static_cast<u32>(i));
    files->sort();
    return new CLibzipFileArchive(file_system, files, contents, type);
}

CLibzipFileArchive::CLibzipFileArchive(io::IFileSystem* file_system, io::IFileList* files,
                                       const std::shared_ptr<const Carchive_contents>& contents,
                                       io::E_FILE_ARCHIVE_TYPE type)
    : file_system(file_system), files(files), contents_(contents), type(type)
{
}

CLibzipFileArchive::~CLibzipFileArchive()
{
    files->drop();
}

io::IReadFile* CLibzipFileArchive::createAndOpenFile(const io::path& filename)
{
    const s32 index = files->findFile(filename, false);
    if (index < 0)
        return nullptr;
    return createAndOpenFile(static_cast<u32>(index));
}

io::IReadFile* CLibzipFileArchive::createAndOpenFile(u32 index)
{
    if (index >= files->getFileCount())
        return nullptr;
    const std::vector<char>& data = contents_->members()[files->getID(index)].bytes;
    // Each read file owns a copy, so that it may outlive the archive, and
    // nothing a session does with it reaches the shared bytes.
    c8* copy = new c8[data.empty() ? 1 : data.size()];
    if (!data.empty())
        std::memcpy(copy, data.data(), data.size());
    return file_system->createMemoryReadFile(copy, static_cast<s32>(data.size()),
                                             files->getFullFileName(index), true);
}

const io::IFileList* CLibzipFileArchive::getFileList() const
{
    return files;
}

io::E_FILE_ARCHIVE_TYPE CLibzipFileArchive::getType() const
{
    return type;
}
