#include "assets/track_meshes.h"

#include <fstream>
#include <vector>

#include "assets/Ctrack_mesh.h"
#include "assets/centre_line_text.h"
#include "world/track_layout.h"

namespace
{
bool write_file(const std::string& path, const char* bytes, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes, static_cast<std::streamsize>(size));
    out.close();
    return static_cast<bool>(out);
}
}  // namespace

bool write_track_members(const std::string& out_dir, const Ctrack_design& design, const std::string& name)
{
    // Node placements of the track construction: position (mm) and rotation
    // about Y (degrees). The green and the red line share "ligne.STL"; both
    // nodes differ only in x, so the strip built at the green line's x lands
    // at the red line's x under the other node.
    struct piece
    {
        const char* file;
        Ctrack_mesh mesh;
        Ctrack_mesh::vec3 node_position;
        double node_y_degrees;
    };
    const auto node = [](const track_layout::placement& p)
    {
        return Ctrack_mesh::vec3{p.x, p.y, p.z};
    };
    const Ctrack_mesh::vec3 green_node = node(track_layout::green_line);
    const Ctrack_mesh::vec3 black_node = node(track_layout::black_line);
    const Ctrack_mesh::vec3 white_node = node(track_layout::white_line);
    const piece pieces[] = {
        {track_mesh_files::border, Ctrack_mesh::border(design), node(track_layout::border),
         track_layout::border.yaw_degrees},
        {track_mesh_files::black_line,
         Ctrack_mesh::painted_line(design, Ctrack_design::black_line_offset,
                                   Ctrack_design::painted_line_width, Ctrack_design::painted_line_y),
         black_node, track_layout::black_line.yaw_degrees},
        {track_mesh_files::white_line,
         Ctrack_mesh::painted_line(design, Ctrack_design::white_line_offset,
                                   Ctrack_design::painted_line_width, Ctrack_design::painted_line_y),
         white_node, track_layout::white_line.yaw_degrees},
        {track_mesh_files::arch, Ctrack_mesh::arch(design), node(track_layout::arch),
         track_layout::arch.yaw_degrees},
        {track_mesh_files::cross_line,
         Ctrack_mesh::cross_line(design, green_node.x, Ctrack_design::cross_line_y), green_node,
         track_layout::green_line.yaw_degrees},
    };

    bool ok = true;
    for (const piece& p : pieces)
    {
        const std::vector<unsigned char> bytes =
            p.mesh.stl_bytes(p.node_position, p.node_y_degrees, std::string("REDeze track: ") + p.file);
        ok = write_file(out_dir + "/" + p.file, reinterpret_cast<const char*>(bytes.data()), bytes.size()) &&
             ok;
    }
    const std::string centre_line = centre_line_text(design, name);
    ok = write_file(out_dir + "/" + track_mesh_files::centre_line, centre_line.data(), centre_line.size()) &&
         ok;
    return ok;
}
