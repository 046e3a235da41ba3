#include "assets/track_meshes.h"

#include <cstdint>
#include <cstring>
#include <fstream>

// Placeholder until the track's real geometry is generated here: one small
// triangle per mesh, in millimetres, so that the archive is complete.
namespace
{

bool write_one_triangle_stl(const std::string& path)
{
    unsigned char header[80] = {};
    const char title[] = "placeholder";
    std::memcpy(header, title, sizeof(title) - 1);
    const std::uint32_t count = 1;
    const float record[12] = {
        0.0f, 1.0f, 0.0f,      // normal, +Y up
        0.0f, 0.0f, 0.0f,      // three corners
        100.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 100.0f};
    const std::uint16_t attributes = 0;

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    // STL is little-endian, as is every platform this is built on.
    file.write(reinterpret_cast<const char*>(header), sizeof(header));
    file.write(reinterpret_cast<const char*>(&count), sizeof(count));
    file.write(reinterpret_cast<const char*>(record), sizeof(record));
    file.write(reinterpret_cast<const char*>(&attributes), sizeof(attributes));
    return static_cast<bool>(file.flush());
}

}  // namespace

bool write_track_meshes(const std::string& out_dir)
{
    const char* names[] = {"bordure v2.STL", "ligne noire v2.STL", "ligne blanche v2.STL",
                           "arche.STL", "ligne.STL"};
    for (const char* name : names)
        if (!write_one_triangle_stl(out_dir + "/" + name))
            return false;
    return true;
}
