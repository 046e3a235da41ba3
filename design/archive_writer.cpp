#include "design/archive_writer.h"

#include <zip.h>

#include "files/Coutput_set.h"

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

bool write_archive(const std::string& path, const std::vector<archive_member>& members, std::string& error)
{
    std::string bytes;
    if (!archive_bytes(members, bytes, error))
    {
        error = "cannot write '" + path + "': " + error;
        return false;
    }
    return write_whole_file(path, bytes, error);
}
