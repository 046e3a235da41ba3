#include "design/track_members.h"

#include <cmath>

#include "design/Ctrack_mesh.h"
#include "design/centre_line_text.h"
#include "world/track_layout.h"

namespace
{
Ctrack_mesh::vec3 node_position(const track_layout::placement& p)
{
    return Ctrack_mesh::vec3{p.x, p.y, p.z};
}

archive_member mesh_member(const char* file, const Ctrack_mesh& mesh, const track_layout::placement& node)
{
    const std::vector<unsigned char> bytes =
        mesh.stl_bytes(node_position(node), node.yaw_degrees, std::string("REDeze track: ") + file);
    return {file, std::string(bytes.begin(), bytes.end())};
}
}  // namespace

const std::vector<std::string>& common_member_names()
{
    static const std::vector<std::string> names = {
        "kaz.xml",   "font20.png", "font68.png", "black.bmp",
        "white.bmp", "green.bmp",  "red.bmp",    "beton cire 2.bmp",
    };
    return names;
}

bool finish_line_shares_mesh(const Ctrack_design& design)
{
    const Ctrack_design::oriented_box& green = design.start_line();
    const Ctrack_design::oriented_box& red = design.finish_line();
    const double shift_x = track_layout::red_line.x - track_layout::green_line.x;
    const double shift_z = track_layout::red_line.z - track_layout::green_line.z;
    const double same_mm = 1e-3;
    for (const bool high1 : {false, true})
        for (const bool high2 : {false, true})
        {
            const Ctrack_design::point g = green.corner(high1, high2);
            const Ctrack_design::point r = red.corner(high1, high2);
            if (std::fabs(g.x + shift_x - r.x) > same_mm || std::fabs(g.z + shift_z - r.z) > same_mm)
                return false;
        }
    return true;
}

std::vector<archive_member> track_members(const Ctrack_design& design, const std::string& name)
{
    std::vector<archive_member> members = {
        mesh_member(track_mesh_files::border, Ctrack_mesh::border(design), track_layout::border),
        mesh_member(
            track_mesh_files::black_line,
            Ctrack_mesh::painted_line(design, Ctrack_design::black_line_offset,
                                      Ctrack_design::painted_line_width, Ctrack_design::painted_line_y),
            track_layout::black_line),
        mesh_member(
            track_mesh_files::white_line,
            Ctrack_mesh::painted_line(design, Ctrack_design::white_line_offset,
                                      Ctrack_design::painted_line_width, Ctrack_design::painted_line_y),
            track_layout::white_line),
        mesh_member(track_mesh_files::arch, Ctrack_mesh::arch(design), track_layout::arch),
        mesh_member(track_mesh_files::cross_line,
                    Ctrack_mesh::cross_line(design.start_line(), Ctrack_design::cross_line_y),
                    track_layout::green_line),
    };
    if (!finish_line_shares_mesh(design))
        members.push_back(
            mesh_member(track_mesh_files::red_line,
                        Ctrack_mesh::cross_line(design.finish_line(), Ctrack_design::cross_line_y),
                        track_layout::red_line));
    members.push_back({track_mesh_files::centre_line, centre_line_text(design, name)});
    return members;
}
