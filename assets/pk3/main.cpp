// redeze_pk3 <archive> <dir> <member>...: packs the named files of dir, in
// the given order, into the ZIP archive with libzip. The archive's bytes
// depend only on the files' contents and order (and on the libzip and zlib
// versions), never on their dates, modes or owners: every entry carries the
// same date (2026-01-01 00:00), Unix mode 0644 and no extra field, and is
// deflated at the best level, or stored when deflate does not make it
// smaller. So every build of sim.pk3 is byte-identical. Exit code 1 on any
// failure.

#include <zip.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// MS-DOS date and time fields: 2026-01-01 00:00:00.
const zip_uint16_t dos_date = ((2026 - 1980) << 9) | (1 << 5) | 1;
const zip_uint16_t dos_time = 0;
const zip_uint32_t unix_mode_0644 = 0100644u << 16;
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::cerr << "usage: redeze_pk3 <archive> <dir> <member>...\n"
                     "  packs the members, files of dir, into the ZIP archive in the given order\n";
        return 1;
    }
    const std::string archive_path = argv[1];
    const std::string dir = argv[2];

    // libzip reads the members' bytes only when the archive is closed.
    std::vector<std::string> contents;
    for (int i = 3; i < argc; ++i)
    {
        std::ifstream file(dir + "/" + argv[i], std::ios::binary);
        if (!file)
        {
            std::cerr << "redeze_pk3: cannot read " << dir << "/" << argv[i] << '\n';
            return 1;
        }
        contents.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    int error = 0;
    zip_t* archive = zip_open(archive_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
    {
        zip_error_t zip_error;
        zip_error_init_with_code(&zip_error, error);
        std::cerr << "redeze_pk3: cannot create " << archive_path << ": " << zip_error_strerror(&zip_error)
                  << '\n';
        zip_error_fini(&zip_error);
        return 1;
    }
    for (int i = 3; i < argc; ++i)
    {
        const std::string& data = contents[static_cast<std::size_t>(i - 3)];
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        const zip_int64_t index = source ? zip_file_add(archive, argv[i], source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0)
            zip_source_free(source);
        const zip_uint64_t entry = static_cast<zip_uint64_t>(index);
        if (index < 0 || zip_set_file_compression(archive, entry, ZIP_CM_DEFAULT, 9) != 0 ||
            zip_file_set_dostime(archive, entry, dos_time, dos_date, 0) != 0 ||
            zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, unix_mode_0644) != 0)
        {
            std::cerr << "redeze_pk3: cannot add " << argv[i] << ": " << zip_strerror(archive) << '\n';
            zip_discard(archive);
            return 1;
        }
    }
    if (zip_close(archive) != 0)
    {
        std::cerr << "redeze_pk3: cannot write " << archive_path << ": " << zip_strerror(archive) << '\n';
        zip_discard(archive);
        return 1;
    }
    return 0;
}
