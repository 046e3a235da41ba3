#include "design/archive_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <zip.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace
{
// MS-DOS date and time fields: 2026-01-01 00:00:00.
const zip_uint16_t dos_date = ((2026 - 1980) << 9) | (1 << 5) | 1;
const zip_uint16_t dos_time = 0;
const zip_uint32_t unix_mode_0644 = 0100644u << 16;

std::string zip_fault(zip_error_t* error)
{
    return zip_error_strerror(error);
}

// Reads a whole libzip source back into bytes.
bool read_source(zip_source_t* source, std::string& bytes, std::string& error)
{
    if (zip_source_open(source) < 0)
    {
        error = zip_fault(zip_source_error(source));
        return false;
    }
    bytes.clear();
    char block[1 << 16];
    zip_int64_t n;
    while ((n = zip_source_read(source, block, sizeof block)) > 0)
        bytes.append(block, static_cast<std::size_t>(n));
    const bool read = n == 0;
    if (!read)
        error = zip_fault(zip_source_error(source));
    zip_source_close(source);
    return read;
}
}  // namespace

bool archive_bytes(const std::vector<archive_member>& members, std::string& bytes, std::string& error)
{
    zip_error_t zip_error;
    zip_error_init(&zip_error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &zip_error);
    if (!target)
    {
        error = "cannot make an archive in memory: " + zip_fault(&zip_error);
        zip_error_fini(&zip_error);
        return false;
    }
    // The archive gives up its source when it closes; kept for reading back.
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &zip_error);
    if (!archive)
    {
        error = "cannot make an archive in memory: " + zip_fault(&zip_error);
        zip_error_fini(&zip_error);
        zip_source_free(target);
        return false;
    }
    zip_error_fini(&zip_error);
    for (const archive_member& m : members)
    {
        // The members' bytes are read when the archive closes: they outlive it.
        zip_source_t* source = zip_source_buffer(archive, m.bytes.data(), m.bytes.size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, m.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0)
            zip_source_free(source);
        const zip_uint64_t entry = static_cast<zip_uint64_t>(index);
        if (index < 0 || zip_set_file_compression(archive, entry, ZIP_CM_DEFAULT, 9) != 0 ||
            zip_file_set_dostime(archive, entry, dos_time, dos_date, 0) != 0 ||
            zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, unix_mode_0644) != 0)
        {
            error = "cannot add the member '" + m.name + "': " + zip_strerror(archive);
            zip_discard(archive);
            zip_source_free(target);
            return false;
        }
    }
    if (zip_close(archive) != 0)
    {
        error = std::string("cannot write the archive: ") + zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(target);
        return false;
    }
    const bool read = read_source(target, bytes, error);
    zip_source_free(target);
    return read;
}

bool write_temporary(const std::string& path, const std::string& bytes, std::string& temporary,
                     std::string& error)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    std::error_code fault;
    if (fs::is_directory(target, fault))
    {
        error = "cannot write '" + path + "': it is a folder";
        return false;
    }
    // A name of our own beside the target, so that the rename stays on one
    // file system and never replaces anyone else's file.
    temporary = path + ".tmp-XXXXXX";
#ifdef _WIN32
    if (_mktemp_s(&temporary[0], temporary.size() + 1) != 0)
    {
        error = "cannot write '" + path + "': no temporary name beside it";
        return false;
    }
    std::FILE* out = std::fopen(temporary.c_str(), "wbx");
#else
    const int descriptor = mkstemp(&temporary[0]);
    std::FILE* out = descriptor >= 0 ? fdopen(descriptor, "wb") : nullptr;
    if (!out && descriptor >= 0)
        close(descriptor);
#endif
    if (!out)
    {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    const int write_errno = errno;
    const bool closed = std::fclose(out) == 0;
    const int close_errno = errno;
    if (!written || !closed)
    {
        std::remove(temporary.c_str());
        error = "cannot write '" + path + "': " + std::strerror(!written ? write_errno : close_errno);
        return false;
    }
#ifndef _WIN32
    // mkstemp makes the file 0600; an archive is for everyone to read, as a
    // file the program would have created (0666 less the umask).
    const mode_t mask = umask(0);
    umask(mask);
    fs::permissions(temporary, static_cast<fs::perms>(0666 & ~mask), fault);
#endif
    return true;
}

bool commit_temporary(const std::string& temporary, const std::string& path, std::string& error)
{
    std::error_code fault;
    std::filesystem::rename(temporary, path, fault);
    if (!fault)
        return true;
    std::remove(temporary.c_str());
    error = "cannot write '" + path + "': " + fault.message();
    return false;
}

bool write_file_atomically(const std::string& path, const std::string& bytes, std::string& error)
{
    std::string temporary;
    return write_temporary(path, bytes, temporary, error) && commit_temporary(temporary, path, error);
}

bool write_archive(const std::string& path, const std::vector<archive_member>& members, std::string& error)
{
    std::string bytes;
    if (!archive_bytes(members, bytes, error))
    {
        error = "cannot write '" + path + "': " + error;
        return false;
    }
    return write_file_atomically(path, bytes, error);
}
