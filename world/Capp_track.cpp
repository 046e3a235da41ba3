#include "app/Capp.h"

#include <iostream>

#include "world/CGridTriangleSelector.h"
#include "world/track_layout.h"

using namespace irr;

namespace
{
// Node IDs decide what the lidar rays can see (track_layout.h): the border
// and the arch each answer one mask; the painted lines match none.
struct track_piece
{
    scene::IMeshSceneNode* Capp::*member;
    const char* mesh_file;
    bool same_mesh_as_previous;  // fetched once, shown twice
    s32 id;
    track_layout::placement place;
    const char* texture;  // nullptr: drawn in the mesh's white
    bool hit_by_rays;
};

// A track mesh is complete or absent. When our loader refuses a file (too
// short for its triangle count), the scene manager falls back on the
// engine's own STL reader, which returns whatever the bytes make (typed
// EAMT_OBJ, ours are EAMT_UNKNOWN): such a mesh is dropped from the cache
// and the piece is left out.
scene::IAnimatedMesh* load_track_mesh(scene::ISceneManager* smgr, const char* file)
{
    scene::IAnimatedMesh* mesh = smgr->getMesh(file);
    if (mesh && mesh->getMeshType() != scene::EAMT_UNKNOWN)
    {
        smgr->getMeshCache()->removeMesh(mesh);
        return nullptr;
    }
    return mesh;
}

void finish_piece(Capp& app, const track_piece& piece, scene::IMesh* mesh)
{
    scene::IMeshSceneNode* node =
        app.smgr->addMeshSceneNode(mesh, nullptr, piece.id, core::vector3df(0, 0, 0),
                                   core::vector3df(0, 0, 0), core::vector3df(1, 1, 1), false);
    app.*piece.member = node;
    if (!node)
        return;
    if (piece.member != &Capp::border_node)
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
        scene::ITriangleSelector* selector = new CGridTriangleSelector(app.smgr, node->getMesh(), node);
        node->setTriangleSelector(selector);
        selector->drop();
    }
}
}  // namespace

scene::ISceneNode* Capp::build_track()
{
    using namespace track_layout;
    const track_piece pieces[] = {
        {&Capp::border_node, "bordure v2.STL", false, border_id, border, nullptr, true},
        {&Capp::black_line_node, "ligne noire v2.STL", false, line_id, black_line, "black.bmp", false},
        {&Capp::white_line_node, "ligne blanche v2.STL", false, line_id, white_line, "white.bmp", false},
        {&Capp::lap_gate_node, "arche.STL", false, arch_id, arch, nullptr, true},
        {&Capp::green_line_node, "ligne.STL", false, line_id, green_line, "green.bmp", false},
        // The red line shares the green line's mesh; each node copies the
        // mesh's materials, so the two still carry different textures.
        {&Capp::red_line_node, "ligne.STL", true, line_id, red_line, "red.bmp", false},
    };

    scene::IAnimatedMesh* mesh = nullptr;
    missing_track_meshes.clear();
    for (const track_piece& piece : pieces)
    {
        if (!piece.same_mesh_as_previous)
        {
            mesh = load_track_mesh(smgr, piece.mesh_file);
            // The piece is left out and the program goes on; said once so
            // that nobody drives a track that is not all there unawares.
            if (!mesh)
            {
                missing_track_meshes.push_back(piece.mesh_file);
                std::cout << "track: mesh '" << piece.mesh_file << "' is missing or unreadable" << std::endl;
            }
        }
        finish_piece(*this, piece, mesh);
    }

    floor_material.Wireframe = false;
    floor_material.Lighting = false;
    floor_material.FogEnable = true;
    floor_material.setTexture(0, driver->getTexture("beton cire 2.bmp"));
    scene::IMesh* floor_mesh = smgr->getGeometryCreator()->createHillPlaneMesh(
        core::dimension2df(5000, 5000), core::dimension2du(12, 12), &floor_material, 0.f,
        core::dimension2df(0, 0), core::dimension2df(12, 12));
    floor_node = smgr->addMeshSceneNode(floor_mesh, nullptr, -1, core::vector3df(0, 0, 0),
                                        core::vector3df(0, 0, 0), core::vector3df(1, 1, 1), false);
    floor_mesh->drop();
    return floor_node;
}
