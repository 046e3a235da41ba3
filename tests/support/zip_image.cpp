/*
 * Turns zip_part records into the bytes of a ZIP archive held in one string. The part makers
 * compress or copy the data and fill in CRC and sizes; a caller may then alter those fields, and
 * build_zip_image writes them without checking them against the data. It makes two passes, because
 * each central directory entry needs the offset of a local header that the first pass recorded.
 * The put functions overwrite fields afterwards at offsets taken from the finished image.
 */
#include "tests/support/zip_image.h"

#include <zlib.h>

#include <stdexcept>

namespace
{

void append_u16(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>(value >> 8));
}

// The low half goes first, so the signature 0x04034b50 comes out as the bytes 50 4b 03 04, which
// start with "PK".
void append_u32(std::string& out, std::uint32_t value)
{
    append_u16(out, static_cast<std::uint16_t>(value & 0xffff));
    append_u16(out, static_cast<std::uint16_t>(value >> 16));
}

std::uint32_t crc_of(const std::string& data)
{
    return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()),
                                            static_cast<uInt>(data.size())));
}

// Raw deflate of input with the given flush; the stream stays open.
std::string deflate_some(z_stream& stream, const std::string& input, int flush)
{
    // The output must fit in one deflate call, as there is no loop to fetch more. The 64 spare
    // bytes leave room for the marker a full flush adds.
    std::string out(deflateBound(&stream, static_cast<uLong>(input.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, flush);
    // A full flush ends in Z_OK and a finish in Z_STREAM_END.
    if (result != Z_OK && result != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    out.resize(out.size() - stream.avail_out);
    return out;
}

z_stream raw_deflate_stream()
{
    // Negative window bits select raw deflate without the zlib header and trailer, which is what
    // ZIP method 8 stores.
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    return stream;
}

// The fields the local header and the central directory header share.
void append_common(std::string& out, const zip_part& part, bool local)
{
    // Only the local header may leave the values to the descriptor; the central header carries
    // them in either case.
    const bool descriptor = local && (part.flags & 8) != 0;
    append_u16(out, 20);  // version needed: 2.0
    append_u16(out, part.flags);
    append_u16(out, part.method);
    append_u16(out, 0);                                    // time 00:00
    // Year since 1980 from bit 9, month from bit 5, day below: 46 * 512 + 32 + 1 = 23585. A fixed
    // date keeps equal parts giving equal bytes.
    append_u16(out, ((2026 - 1980) << 9) | (1 << 5) | 1);  // 2026-01-01
    append_u32(out, descriptor ? 0 : part.crc);
    append_u32(out, descriptor ? 0 : static_cast<std::uint32_t>(part.stored.size()));
    append_u32(out, descriptor ? 0 : part.size);
    append_u16(out, static_cast<std::uint16_t>(part.name.size()));
    append_u16(out, static_cast<std::uint16_t>(part.extra.size()));
}

}  // namespace

zip_part stored_part(const std::string& name, const std::string& data)
{
    zip_part part;
    part.name = name;
    part.stored = data;
    part.method = 0;
    part.crc = crc_of(data);
    part.size = static_cast<std::uint32_t>(data.size());
    return part;
}

zip_part deflated_part(const std::string& name, const std::string& data)
{
    z_stream stream = raw_deflate_stream();
    zip_part part;
    part.name = name;
    part.stored = deflate_some(stream, data, Z_FINISH);
    deflateEnd(&stream);
    part.method = 8;
    part.crc = crc_of(data);
    part.size = static_cast<std::uint32_t>(data.size());
    return part;
}

zip_part deflated_zeros_part(const std::string& name, std::uint32_t size_mib)
{
    const std::string mebibyte(1 << 20, '\0');
    // A full flush ends the block on a byte boundary with no reference to
    // what came before, so the block's bytes may be repeated as they are.
    z_stream stream = raw_deflate_stream();
    const std::string block = deflate_some(stream, mebibyte, Z_FULL_FLUSH);
    // Finishing with no input yields just the closing block, which is appended once after the
    // repeated ones. With size_mib 0 it is the whole member.
    const std::string last = deflate_some(stream, std::string(), Z_FINISH);
    deflateEnd(&stream);

    zip_part part;
    part.name = name;
    part.stored.reserve(block.size() * size_mib + last.size());
    const uLong block_crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(mebibyte.data()),
                                  static_cast<uInt>(mebibyte.size()));
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::uint32_t i = 0; i < size_mib; ++i)
    {
        part.stored += block;
        // Combining needs only the two CRCs and the length of the second piece, so the zeros are
        // not run through crc32 again for each MiB.
        crc = crc32_combine(crc, block_crc, static_cast<z_off_t>(mebibyte.size()));
    }
    part.stored += last;
    part.method = 8;
    part.crc = static_cast<std::uint32_t>(crc);
    // The size field has 32 bits, so 4095 is the largest count it can hold: 4095 MiB are
    // 4293918720 bytes.
    part.size = static_cast<std::uint32_t>(static_cast<std::uint64_t>(size_mib) << 20);
    return part;
}

zip_image build_zip_image(const std::vector<zip_part>& parts)
{
    zip_image image;
    std::string& out = image.bytes;
    for (const zip_part& part : parts)
    {
        // Taken before the signature is written, so the offset points at the record's first byte.
        image.local.push_back(out.size());
        append_u32(out, 0x04034b50u);
        append_common(out, part, true);
        out += part.name;
        out += part.extra;
        out += part.stored;
        if (part.flags & 8)
        {
            append_u32(out, 0x08074b50u);
            append_u32(out, part.crc);
            append_u32(out, static_cast<std::uint32_t>(part.stored.size()));
            append_u32(out, part.size);
        }
    }
    const std::size_t directory = out.size();
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        image.central.push_back(out.size());
        append_u32(out, 0x02014b50u);
        append_u16(out, (3 << 8) | 20);  // made by: Unix, 2.0
        append_common(out, parts[i], false);
        append_u16(out, 0);               // comment length
        append_u16(out, 0);               // disk
        append_u16(out, 0);               // internal attributes
        append_u32(out, 0100644u << 16);  // external: Unix mode 0644
        append_u32(out, static_cast<std::uint32_t>(image.local[i]));
        out += parts[i].name;
        out += parts[i].extra;
    }
    image.end = out.size();
    append_u32(out, 0x06054b50u);
    append_u16(out, 0);
    append_u16(out, 0);
    append_u16(out, static_cast<std::uint16_t>(parts.size()));
    append_u16(out, static_cast<std::uint16_t>(parts.size()));
    // The directory's size runs from its first header up to the end record, which is not counted.
    append_u32(out, static_cast<std::uint32_t>(image.end - directory));
    append_u32(out, static_cast<std::uint32_t>(directory));
    append_u16(out, 0);  // comment length
    return image;
}

// Overwrites in place, so the string keeps its length and the recorded offsets stay valid. Both at
// and at + 1 must lie inside bytes.
void put_u16(std::string& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void put_u32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    put_u16(bytes, at, static_cast<std::uint16_t>(value & 0xffff));
    put_u16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}
