#include "assets/track_layout_json.h"

#include <cassert>
#include <charconv>

#include "design/track_members.h"
#include "world/track_layout.h"

namespace
{
// Shortest text that reads back as the same float, never a locale's comma.
std::string number(double value)
{
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
    assert(r.ec == std::errc());
    return std::string(buffer, r.ptr);
}

std::string node(const char* name, const char* mesh, const track_layout::placement& p, int id)
{
    return std::string("    \"") + name + "\": {\"mesh\": \"" + mesh + "\", \"x\": " + number(p.x) +
           ", \"y\": " + number(p.y) + ", \"z\": " + number(p.z) +
           ", \"yaw_degrees\": " + number(p.yaw_degrees) + ", \"id\": " + std::to_string(id) + "}";
}
}  // namespace

std::string track_layout_json()
{
    using namespace track_layout;
    std::string out = "{\n  \"format\": \"redeze-track-layout\",\n  \"version\": 1,\n";
    out += "  \"units\": \"mm and degrees, the engine's world frame: left-handed, Y up, floor at y = 0\",\n";
    out += "  \"nodes\": {\n";
    out += node("border", track_mesh_files::border, border, border_id) + ",\n";
    out += node("black_line", track_mesh_files::black_line, black_line, line_id) + ",\n";
    out += node("white_line", track_mesh_files::white_line, white_line, line_id) + ",\n";
    out += node("arch", track_mesh_files::arch, arch, arch_id) + ",\n";
    out += node("green_line", track_mesh_files::cross_line, green_line, line_id) + ",\n";
    // The red line shows the green line's mesh, or its own when the archive
    // holds one (world/track_pieces.h).
    std::string red = node("red_line", track_mesh_files::cross_line, red_line, line_id);
    red.insert(red.size() - 1, std::string(", \"own_mesh\": \"") + track_mesh_files::red_line + "\"");
    out += red + "\n";
    out += "  },\n";
    out += "  \"start\": {\"x\": " + number(start_x) + ", \"y\": " + number(start_y) +
           ", \"z\": " + number(start_z) + ", \"roll_degrees\": " + number(start_roll_degrees) +
           ", \"forward_xz\": [-1, 0]},\n";
    out += "  \"masks\": {\"walls\": " + std::to_string(walls_mask) +
           ", \"arch\": " + std::to_string(arch_mask) + "},\n";
    out += "  \"beam_length_mm\": " + number(beam_length) + ",\n";
    out += std::string("  \"centre_line_member\": \"") + track_mesh_files::centre_line + "\"\n";
    out += "}\n";
    return out;
}
