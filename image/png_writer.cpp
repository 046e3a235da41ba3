#include "image/png_writer.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>

namespace
{

void append_u32_be(std::vector<unsigned char>& out, std::uint32_t value)
{
    out.push_back(static_cast<unsigned char>(value >> 24));
    out.push_back(static_cast<unsigned char>(value >> 16));
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

// A chunk is length, type, data, then the CRC over type and data.
void append_chunk(std::vector<unsigned char>& out, const char type[4], const std::vector<unsigned char>& data)
{
    append_u32_be(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + type_at, static_cast<uInt>(4 + data.size()));
    append_u32_be(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

bool encode_png_rgba(unsigned width, unsigned height, const std::vector<unsigned char>& rgba,
                     std::vector<unsigned char>& png)
{
    png.clear();
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    if (width == 0 || height == 0 || rgba.size() != row_bytes * height)
        return false;

    // Every scanline gets filter type 0 (none): the sheets are mostly empty and
    // deflate alone packs them well, and the output does not depend on any
    // filter heuristic.
    std::vector<unsigned char> raw;
    raw.reserve((row_bytes + 1) * height);
    for (unsigned y = 0; y < height; ++y)
    {
        raw.push_back(0);
        const unsigned char* row = rgba.data() + row_bytes * y;
        raw.insert(raw.end(), row, row + row_bytes);
    }

    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return false;
    packed.resize(packed_size);

    std::vector<unsigned char> header;
    append_u32_be(header, width);
    append_u32_be(header, height);
    header.push_back(8);  // bits per channel
    header.push_back(6);  // colour type: truecolour with alpha
    header.push_back(0);  // compression: deflate
    header.push_back(0);  // filter method: adaptive (per-row filter byte)
    header.push_back(0);  // no interlace

    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.assign(signature, signature + 8);
    append_chunk(png, "IHDR", header);
    append_chunk(png, "IDAT", packed);
    append_chunk(png, "IEND", {});
    return true;
}

bool write_png_rgba(const std::string& path, unsigned width, unsigned height,
                    const std::vector<unsigned char>& rgba)
{
    std::vector<unsigned char> png;
    if (!encode_png_rgba(width, height, rgba, png))
        return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(file.flush());
}
