#include "assets/bmp_writer.h"

#include <cstdint>
#include <fstream>

namespace
{

void append_u16_le(std::vector<unsigned char>& out, std::uint16_t value)
{
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void append_u32_le(std::vector<unsigned char>& out, std::uint32_t value)
{
    append_u16_le(out, static_cast<std::uint16_t>(value));
    append_u16_le(out, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

bool write_bmp_rgb(const std::string& path, unsigned width, unsigned height,
                   const std::vector<unsigned char>& rgb)
{
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
    if (width == 0 || height == 0 || rgb.size() != row_bytes * height)
        return false;
    const std::size_t padded_row = (row_bytes + 3) / 4 * 4;
    const std::uint32_t header_size = 14 + 40;
    const std::uint32_t pixel_bytes = static_cast<std::uint32_t>(padded_row * height);

    std::vector<unsigned char> out;
    out.reserve(header_size + pixel_bytes);
    // File header.
    out.push_back('B');
    out.push_back('M');
    append_u32_le(out, header_size + pixel_bytes);
    append_u32_le(out, 0);  // reserved
    append_u32_le(out, header_size);
    // BITMAPINFOHEADER; a positive height means bottom-up rows.
    append_u32_le(out, 40);
    append_u32_le(out, width);
    append_u32_le(out, height);
    append_u16_le(out, 1);   // planes
    append_u16_le(out, 24);  // bits per pixel
    append_u32_le(out, 0);   // BI_RGB, uncompressed
    append_u32_le(out, pixel_bytes);
    append_u32_le(out, 2835);  // 72 dpi in pixels per metre, both axes
    append_u32_le(out, 2835);
    append_u32_le(out, 0);  // palette colours used
    append_u32_le(out, 0);  // important colours

    for (unsigned row = height; row-- > 0;)
    {
        const unsigned char* pixel = rgb.data() + row_bytes * row;
        for (unsigned x = 0; x < width; ++x, pixel += 3)
        {
            out.push_back(pixel[2]);
            out.push_back(pixel[1]);
            out.push_back(pixel[0]);
        }
        out.insert(out.end(), padded_row - row_bytes, 0);
    }

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file.flush());
}

bool write_solid_bmp(const std::string& path, unsigned side, unsigned char r, unsigned char g,
                     unsigned char b)
{
    std::vector<unsigned char> rgb;
    rgb.reserve(static_cast<std::size_t>(side) * side * 3);
    for (unsigned i = 0; i < side * side; ++i)
    {
        rgb.push_back(r);
        rgb.push_back(g);
        rgb.push_back(b);
    }
    return write_bmp_rgb(path, side, side, rgb);
}
