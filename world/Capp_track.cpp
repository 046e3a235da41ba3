#include "app/Capp.h"

#include <iostream>
#include <vector>

#include "world/CGridTriangleSelector.h"
#include "world/Ctrack.h"
#include "world/generated_meshes.h"
#include "world/track_pieces.h"

using namespace irr;

namespace
{
// The Capp member that holds each piece's node, in the order of
// track_pieces::all. Node IDs decide what the lidar rays can see
// (track_layout.h): the border and the arch each answer one mask; the
// painted lines match none.
scene::IMeshSceneNode* Capp::*const piece_members[] = {
    &Capp::border_node,   &Capp::black_line_node, &Capp::white_line_node,
    &Capp::lap_gate_node, &Capp::green_line_node, &Capp::red_line_node,
};
static_assert(sizeof(piece_members) / sizeof(piece_members[0]) == track_pieces::count,
              "one member per track piece");

// index: the shared track's grid index for the piece, or null for one of
// the node's own.
void finish_piece(Capp& app, std::size_t i, scene::IMesh* mesh,
                  const std::shared_ptr<const Cgrid_triangle_index>& index)
{
    const track_pieces::piece& piece = track_pieces::all[i];
    scene::IMeshSceneNode* node =
        app.smgr->addMeshSceneNode(mesh, nullptr, piece.id, core::vector3df(0, 0, 0),
                                   core::vector3df(0, 0, 0), core::vector3df(1, 1, 1), false);
    app.*piece_members[i] = node;
    if (!node)
        return;
    if (piece_members[i] != &Capp::border_node)
        node->setRotation(core::vector3df(0.f, piece.place.yaw_degrees, 0.f));
    node->setPosition(core::vector3df(piece.place.x, piece.place.y, piece.place.z));
    node->setMaterialFlag(video::EMF_WIREFRAME, false);
    node->setMaterialFlag(video::EMF_LIGHTING, false);
    node->setMaterialFlag(video::EMF_FOG_ENABLE, true);
    if (piece.texture)
        node->setMaterialTexture(0, app.driver->getTexture(piece.texture));
    if (piece.hit_by_rays)
    {
        // Rays get only the triangles near their path, with the readings of the
        // engine's plain selector (CGridTriangleSelector.h).
        scene::ITriangleSelector* selector =
            index ? new CGridTriangleSelector(app.smgr, node->getMesh(), node, index)
                  : new CGridTriangleSelector(app.smgr, node->getMesh(), node);
        node->setTriangleSelector(selector);
        selector->drop();
    }
}
}  // namespace

scene::ISceneNode* Capp::build_track()
{
    // With a shared track (Capp_options::track) the meshes are this scene's
    // own objects over the track's arrays, kept in the mesh cache under
    // their members' names as a load would keep them; otherwise they are
    // loaded from the archive.
    const std::shared_ptr<const Ctrack>& shared = options.track;
    scene::IAnimatedMesh* mesh = nullptr;
    missing_track_meshes.clear();
    for (std::size_t i = 0; i < track_pieces::count; ++i)
    {
        const track_pieces::piece& piece = track_pieces::all[i];
        const char* file = Ctrack::mesh_file_of(filesystem, i);
        if (!piece.same_mesh_as_previous || file != piece.mesh_file)
        {
            if (shared)
            {
                mesh = Ctrack::create_mesh(shared, i);
                if (mesh)
                {
                    smgr->getMeshCache()->addMesh(file, mesh);
                    mesh->drop();
                }
            }
            else
                mesh = Ctrack::load_mesh(smgr, file);
            // The piece is left out and the program goes on; said once so
            // that nobody drives a track that is not all there unawares.
            if (!mesh)
            {
                missing_track_meshes.push_back(file);
                *options.console << "track: mesh '" << file << "' is missing or unreadable" << std::endl;
            }
        }
        finish_piece(*this, i, mesh, Ctrack::index_of(shared, i));
    }

    floor_material.Wireframe = false;
    floor_material.Lighting = false;
    floor_material.FogEnable = true;
    floor_material.setTexture(0, driver->getTexture("beton cire 2.bmp"));
    scene::IMesh* floor_mesh = scene_mesh(smgr, shared, generated_shape::floor, &floor_material);
    floor_node = smgr->addMeshSceneNode(floor_mesh, nullptr, -1, core::vector3df(0, 0, 0),
                                        core::vector3df(0, 0, 0), core::vector3df(1, 1, 1), false);
    floor_mesh->drop();
    return floor_node;
}
