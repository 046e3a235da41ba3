#include "world/Ctrack.h"

#include "world/wall_contact_from_engine.h"

using namespace irr;

namespace
{
// A piece's scene node as build_track places it.
scene::IMeshSceneNode* place_node(scene::ISceneManager* smgr, scene::IMesh* mesh,
                                  const track_pieces::piece& piece, bool border)
{
    scene::IMeshSceneNode* node =
        smgr->addMeshSceneNode(mesh, nullptr, piece.id, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0),
                               core::vector3df(1, 1, 1), false);
    if (!node)
        return nullptr;
    if (!border)
        node->setRotation(core::vector3df(0.f, piece.place.yaw_degrees, 0.f));
    node->setPosition(core::vector3df(piece.place.x, piece.place.y, piece.place.z));
    node->updateAbsolutePosition();
    return node;
}

// The arrays of mesh's buffers (our loader's or the geometry creator's:
// standard vertices, 16-bit indices) into out.
void copy_buffers(const scene::IMesh* mesh, Ctrack::mesh& out)
{
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    {
        const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        Cshared_mesh_buffer::arrays a;
        if (buffer->getVertexType() == video::EVT_STANDARD && buffer->getIndexType() == video::EIT_16BIT)
        {
            const video::S3DVertex* vertices = static_cast<const video::S3DVertex*>(buffer->getVertices());
            a.vertices.assign(vertices, vertices + buffer->getVertexCount());
            a.indices.assign(buffer->getIndices(), buffer->getIndices() + buffer->getIndexCount());
        }
        a.box = buffer->getBoundingBox();
        a.material = buffer->getMaterial();
        a.vertex_mapping = buffer->getHardwareMappingHint_Vertex();
        a.index_mapping = buffer->getHardwareMappingHint_Index();
        out.buffers.push_back(std::move(a));
    }
}

// The arrays of a mesh our loader made.
Ctrack::mesh copy_mesh(scene::IAnimatedMesh* loaded)
{
    Ctrack::mesh out;
    out.loaded = true;
    out.type = loaded->getMeshType();
    out.frames_per_second = loaded->getAnimationSpeed();
    out.animated_box = loaded->getBoundingBox();
    scene::IMesh* frame = loaded->getMesh(0);
    out.mesh_box = frame ? frame->getBoundingBox() : out.animated_box;
    copy_buffers(loaded, out);
    return out;
}

// The arrays of a mesh the geometry creator made.
Ctrack::mesh copy_generated(scene::IMesh* generated)
{
    Ctrack::mesh out;
    out.loaded = true;
    out.mesh_box = generated->getBoundingBox();
    copy_buffers(generated, out);
    return out;
}

// A mesh of one session over shape's arrays, which owner keeps alive.
scene::SMesh* frame_over(const Ctrack::mesh& shape, const std::shared_ptr<const Ctrack>& owner)
{
    scene::SMesh* frame = new scene::SMesh();
    for (const Cshared_mesh_buffer::arrays& arrays : shape.buffers)
    {
        Cshared_mesh_buffer* buffer = new Cshared_mesh_buffer(&arrays, owner);
        frame->addMeshBuffer(buffer);
        buffer->drop();
    }
    frame->BoundingBox = shape.mesh_box;
    return frame;
}
}  // namespace

scene::IAnimatedMesh* Ctrack::load_mesh(scene::ISceneManager* smgr, const char* file)
{
    scene::IAnimatedMesh* mesh = smgr->getMesh(file);
    if (mesh && mesh->getMeshType() != scene::EAMT_UNKNOWN)
    {
        smgr->getMeshCache()->removeMesh(mesh);
        return nullptr;
    }
    return mesh;
}

const char* Ctrack::mesh_file_of(io::IFileSystem* files, std::size_t piece)
{
    const track_pieces::piece& p = track_pieces::all[piece];
    return p.own_mesh_file && files->existFile(p.own_mesh_file) ? p.own_mesh_file : p.mesh_file;
}

Ctrack::Ctrack(scene::ISceneManager* smgr) : indexes(track_pieces::count), targets(track_pieces::count)
{
    std::vector<scene::IAnimatedMesh*> loaded;
    std::vector<scene::ISceneNode*> nodes;
    for (std::size_t i = 0; i < track_pieces::count; ++i)
    {
        const track_pieces::piece& piece = track_pieces::all[i];
        const char* file = mesh_file_of(smgr->getFileSystem(), i);
        if (!piece.same_mesh_as_previous || meshes.empty() || file != piece.mesh_file)
        {
            scene::IAnimatedMesh* mesh = load_mesh(smgr, file);
            loaded.push_back(mesh);
            meshes.push_back(mesh ? copy_mesh(mesh) : Ctrack::mesh());
        }
        mesh_index[i] = meshes.size() - 1;
        scene::IAnimatedMesh* mesh = loaded.back();
        if (!mesh || (!piece.hit_by_rays && i != track_pieces::walls))
            continue;
        // The node's transformation as the session's node will have it,
        // and the engine's selector on it: the index's placement and the
        // walls then hold what each session would compute for itself.
        scene::IMeshSceneNode* node = place_node(smgr, mesh, piece, i == track_pieces::walls);
        if (!node)
            continue;
        nodes.push_back(node);
        if (piece.hit_by_rays)
        {
            scene::ITriangleSelector* plain = smgr->createTriangleSelector(mesh, node);
            indexes[i].reset(new Cgrid_triangle_index(mesh, plain, 0, node));
            plain->drop();
            if (indexes[i]->placement().valid)
                targets[i].reset(new Cray_target(*indexes[i], node->getBoundingBox()));
        }
        if (i == track_pieces::arch)
        {
            gate_found = true;
            gate = node->getTransformedBoundingBox();
        }
        if (i == track_pieces::walls)
        {
            walls_ = wall_contact_from_node(node);
            floor_walls_ = wall_triangles_from_node(node);
        }
    }
    centre_line_ = load_centre_line(smgr->getFileSystem());
    for (std::size_t i = 0; i < generated_shape_count; ++i)
    {
        scene::IMesh* made = generate_mesh(smgr->getGeometryCreator(), static_cast<generated_shape>(i));
        generated_[i] = copy_generated(made);
        made->drop();
    }

    for (scene::ISceneNode* node : nodes)
        node->remove();
    for (scene::IAnimatedMesh* mesh : loaded)
        if (mesh)
            smgr->getMeshCache()->removeMesh(mesh);
}

scene::IAnimatedMesh* Ctrack::create_mesh(const std::shared_ptr<const Ctrack>& track, std::size_t piece)
{
    const mesh& shape = track->mesh_of(piece);
    if (!shape.loaded)
        return nullptr;
    scene::SMesh* frame = frame_over(shape, track);
    scene::SAnimatedMesh* animated = new scene::SAnimatedMesh(nullptr, shape.type);
    animated->addMesh(frame);
    frame->drop();
    animated->Box = shape.animated_box;
    animated->setAnimationSpeed(shape.frames_per_second);
    return animated;
}

scene::IMesh* Ctrack::create_generated_mesh(const std::shared_ptr<const Ctrack>& track, generated_shape shape)
{
    return frame_over(track->generated(shape), track);
}

std::shared_ptr<const Cgrid_triangle_index> Ctrack::index_of(const std::shared_ptr<const Ctrack>& track,
                                                             std::size_t piece)
{
    const Cgrid_triangle_index* index = track ? track->index_of(piece) : nullptr;
    return index ? std::shared_ptr<const Cgrid_triangle_index>(track, index) : nullptr;
}

std::shared_ptr<const Cwall_contact> Ctrack::walls_of(const std::shared_ptr<const Ctrack>& track)
{
    return track ? std::shared_ptr<const Cwall_contact>(track, &track->walls()) : nullptr;
}

std::shared_ptr<const Ccentre_line> Ctrack::centre_line_of(const std::shared_ptr<const Ctrack>& track)
{
    if (!track || !track->centre_line().line)
        return nullptr;
    return std::shared_ptr<const Ccentre_line>(track, &*track->centre_line().line);
}
