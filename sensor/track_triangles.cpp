#include "sensor/track_triangles.h"

#include "world/Ctrack.h"
#include "world/track_pieces.h"

using namespace irr;

std::vector<core::triangle3df> piece_triangles(const Ctrack& track, std::size_t piece)
{
    if (const Cgrid_triangle_index* index = track.index_of(piece))
        if (index->placement().valid)
            return index->placement().world;
    const Ctrack::mesh& mesh = track.mesh_of(piece);
    std::vector<core::triangle3df> out;
    if (!mesh.loaded)
        return out;
    // As build_track places the node: every piece but the border turned
    // about Y, then moved; no parent, no scale.
    const track_pieces::piece& p = track_pieces::all[piece];
    core::matrix4 to_world;
    if (piece != track_pieces::border)
        to_world.setRotationDegrees(core::vector3df(0.f, p.place.yaw_degrees, 0.f));
    to_world.setTranslation(core::vector3df(p.place.x, p.place.y, p.place.z));
    for (const Cshared_mesh_buffer::arrays& buffer : mesh.buffers)
        for (std::size_t i = 0; i + 2 < buffer.indices.size(); i += 3)
        {
            core::vector3df v[3];
            bool inside = true;
            for (int k = 0; k < 3; ++k)
            {
                const u16 index = buffer.indices[i + k];
                inside = inside && index < buffer.vertices.size();
                if (inside)
                    v[k] = buffer.vertices[index].Pos;
                to_world.transformVect(v[k]);
            }
            if (inside)
                out.push_back(core::triangle3df(v[0], v[1], v[2]));
        }
    return out;
}

std::vector<core::triangle3df> hit_triangles(const Ctrack& track)
{
    std::vector<core::triangle3df> out;
    for (std::size_t i = 0; i < track_pieces::count; ++i)
        if (track_pieces::all[i].hit_by_rays)
        {
            const std::vector<core::triangle3df> piece = piece_triangles(track, i);
            out.insert(out.end(), piece.begin(), piece.end());
        }
    return out;
}
