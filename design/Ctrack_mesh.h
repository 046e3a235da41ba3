#ifndef REDEZE_DESIGN_CTRACK_MESH_H
#define REDEZE_DESIGN_CTRACK_MESH_H

#include <string>
#include <vector>

#include "design/Ctrack_design.h"

// A triangle soup of one track piece, built in world coordinates (mm, floor at
// y = 0, y up, the engine's left-handed frame), and its binary STL file as the
// archive stores it: in the frame of the scene node that will show it, with
// the mesh loader's z negation undone.
//
// Winding: a triangle (a, b, c) is seen from the side that (b - a) x (c - a)
// points to, which is the side the engine draws when it culls back faces.
class Ctrack_mesh
{
public:
    struct vec3
    {
        double x, y, z;
    };

    struct triangle
    {
        vec3 a, b, c;
    };

    // Both walls of the border, standing on the floor: the corridor face, a
    // top and a back face per wall segment, all seen from outside the wall,
    // in patches at most max_wall_patch_mm long.
    static Ctrack_mesh border(const Ctrack_design& design);
    // Longest wall patch along the wall, mm. The lidar views draw the
    // triangle a beam hits: a small patch marks where the beam lands, where a
    // straight's single quad would light up metres of wall.
    static constexpr double max_wall_patch_mm = 250;
    // A flat ribbon along the centre line, lateral offset and width in mm
    // (> 0 to the driver's right), at height y_mm, seen from above.
    static Ctrack_mesh painted_line(const Ctrack_design& design, double offset_mm, double width_mm,
                                    double y_mm);
    // A flat strip across the corridor, from wall to wall (the design's
    // start_line() or finish_line()), at height y_mm, seen from above.
    static Ctrack_mesh cross_line(const Ctrack_design::oriented_box& strip, double y_mm);
    // The arch's posts and beam as closed boxes seen from outside.
    static Ctrack_mesh arch(const Ctrack_design& design);

    // Adds the quad p0-p1-p2-p3 (a planar loop) as two triangles, wound so
    // that they are seen from the side of `towards`.
    void add_quad(const vec3& p0, const vec3& p1, const vec3& p2, const vec3& p3, const vec3& towards);
    // The six faces of a box turned about Y, each seen from outside.
    void add_box(const Ctrack_design::oriented_box& b);

    // The binary STL bytes (little-endian) for a node at node_position with
    // rotation (0, node_y_degrees, 0): the engine places a mesh point m at
    // R(y)·m + position, with R as matrix4::setRotationDegrees builds it, and
    // the loader reads an STL vertex (x, y, z) as (x, y, -z) and takes each
    // record's vertices in the order 2, 1, 3. Each record's normal is the
    // triangle's unit normal in the same file frame.
    std::vector<unsigned char> stl_bytes(const vec3& node_position, double node_y_degrees,
                                         const std::string& header_text) const;

    // Where a file point of stl_bytes lands in the world, for checking.
    static vec3 file_to_world(const vec3& file_point, const vec3& node_position, double node_y_degrees);

    std::vector<triangle> triangles;
};

#endif
