#include "assets/pk3/zip_writer.h"

#include <zlib.h>

#include <cstdint>
#include <limits>

namespace
{

const std::uint16_t method_stored = 0;
const std::uint16_t method_deflated = 8;
const std::uint16_t version_needed = 20;              // 2.0: deflate
const std::uint16_t version_made_by = (3 << 8) | 20;  // Unix, 2.0
// MS-DOS date and time fields: 2026-01-01 00:00:00.
const std::uint16_t dos_date = ((2026 - 1980) << 9) | (1 << 5) | 1;
const std::uint16_t dos_time = 0;
const std::uint32_t unix_mode_0644 = 0100644u << 16;

void append_u16(std::vector<unsigned char>& out, std::uint16_t value)
{
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void append_u32(std::vector<unsigned char>& out, std::uint32_t value)
{
    append_u16(out, static_cast<std::uint16_t>(value));
    append_u16(out, static_cast<std::uint16_t>(value >> 16));
}

// Raw deflate (no zlib header), as ZIP stores it.
bool deflate_raw(const std::vector<unsigned char>& input, std::vector<unsigned char>& output)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    output.resize(deflateBound(&stream, static_cast<uLong>(input.size())));
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    const int result = deflate(&stream, Z_FINISH);
    output.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END;
}

struct entry
{
    std::uint16_t method = method_stored;
    std::uint32_t crc = 0;
    std::uint32_t packed_size = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;  // of the local header
};

// The fields that the local header and the central directory share.
void append_common_fields(std::vector<unsigned char>& out, const entry& e, const std::string& name)
{
    append_u16(out, version_needed);
    append_u16(out, 0);  // flags: sizes known, no encryption
    append_u16(out, e.method);
    append_u16(out, dos_time);
    append_u16(out, dos_date);
    append_u32(out, e.crc);
    append_u32(out, e.packed_size);
    append_u32(out, e.size);
    append_u16(out, static_cast<std::uint16_t>(name.size()));
    append_u16(out, 0);  // extra field length
}

}  // namespace

bool build_zip(const std::vector<zip_member>& members, std::vector<unsigned char>& archive)
{
    const std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
    archive.clear();
    if (members.size() > std::numeric_limits<std::uint16_t>::max())
        return false;

    std::vector<entry> entries;
    for (const zip_member& member : members)
    {
        if (member.data.size() >= limit || member.name.empty() ||
            member.name.size() > std::numeric_limits<std::uint16_t>::max())
            return false;
        std::vector<unsigned char> packed;
        if (!deflate_raw(member.data, packed))
            return false;

        entry e;
        e.size = static_cast<std::uint32_t>(member.data.size());
        e.crc = static_cast<std::uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), member.data.data(), static_cast<uInt>(member.data.size())));
        const bool store = packed.size() >= member.data.size();
        const std::vector<unsigned char>& body = store ? member.data : packed;
        e.method = store ? method_stored : method_deflated;
        e.packed_size = static_cast<std::uint32_t>(body.size());
        if (archive.size() + 30 + member.name.size() + body.size() >= limit)
            return false;
        e.offset = static_cast<std::uint32_t>(archive.size());

        append_u32(archive, 0x04034b50u);  // local file header
        append_common_fields(archive, e, member.name);
        archive.insert(archive.end(), member.name.begin(), member.name.end());
        archive.insert(archive.end(), body.begin(), body.end());
        entries.push_back(e);
    }

    const std::size_t directory_offset = archive.size();
    for (std::size_t i = 0; i < members.size(); ++i)
    {
        const std::string& name = members[i].name;
        append_u32(archive, 0x02014b50u);  // central directory header
        append_u16(archive, version_made_by);
        append_common_fields(archive, entries[i], name);
        append_u16(archive, 0);  // comment length
        append_u16(archive, 0);  // disk number
        append_u16(archive, 0);  // internal attributes
        append_u32(archive, unix_mode_0644);
        append_u32(archive, entries[i].offset);
        archive.insert(archive.end(), name.begin(), name.end());
    }
    const std::size_t directory_size = archive.size() - directory_offset;
    if (archive.size() >= limit)
        return false;

    append_u32(archive, 0x06054b50u);  // end of central directory
    append_u16(archive, 0);            // this disk
    append_u16(archive, 0);            // disk with the directory
    append_u16(archive, static_cast<std::uint16_t>(members.size()));
    append_u16(archive, static_cast<std::uint16_t>(members.size()));
    append_u32(archive, static_cast<std::uint32_t>(directory_size));
    append_u32(archive, static_cast<std::uint32_t>(directory_offset));
    append_u16(archive, 0);  // comment length
    return true;
}
