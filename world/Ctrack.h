#ifndef REDEZE_WORLD_CTRACK_H
#define REDEZE_WORLD_CTRACK_H

#include <cstddef>
#include <memory>
#include <vector>

#include <irrlicht.h>

#include "world/Ccentre_line.h"
#include "world/Cgrid_triangle_index.h"
#include "world/Cray_target.h"
#include "world/Cshared_mesh_buffer.h"
#include "world/Cwall_contact.h"
#include "world/centre_line_from_engine.h"
#include "world/generated_meshes.h"
#include "world/track_pieces.h"

// A track's immutable data, loaded once from an archive and shared by every
// session on that track in the process (session/Ctrack_cache.h): the meshes
// of the pieces (world/track_pieces.h) as plain vertex and index arrays, the
// grid index of each piece the lidar rays hit, placed where its node goes,
// the walls of the border for the contact judgement, and the centre line.
// A Capp given one (Capp_options::track) builds its scene nodes on it
// instead of loading the meshes itself: its nodes get meshes of their own
// whose buffers read these arrays (Cshared_mesh_buffer), and its selectors
// read these indexes (CGridTriangleSelector), so the scene of each session
// is its own while the bulk of the data is one copy. The meshes a scene
// generates (world/generated_meshes.h: the car's parts, the floor) are
// generated once here too, and shared the same way.
//
// Never written after loading, so any number of threads may read it at
// once: the constructor computes every member and nothing else writes one
// (no non-const member function, no mutable member, nothing handed out but
// const references); holders keep it as std::shared_ptr<const Ctrack>, and
// the engine objects that read it (the per-session buffers and selectors)
// reach it through const pointers only. It holds no engine object, so no
// engine reference count is ever shared between sessions: the meshes and
// nodes it was loaded through belong to the loader's device and go with it.
class Ctrack
{
public:
    // One archive member's mesh as our STL loader made it.
    struct mesh
    {
        bool loaded = false;  // false: missing or unreadable, the piece is left out
        std::vector<Cshared_mesh_buffer::arrays> buffers;
        irr::core::aabbox3df mesh_box;      // of its only frame
        irr::core::aabbox3df animated_box;  // of the animated mesh
        irr::scene::E_ANIMATED_MESH_TYPE type = irr::scene::EAMT_UNKNOWN;
        irr::f32 frames_per_second = 25.f;
    };

    // Loads the pieces' meshes through smgr, whose mesh loaders must include
    // CLargeBinarySTLMeshFileLoader and whose file system has the archive
    // mounted (as Capp::init leaves them), and the centre line from that
    // file system. Adds and removes scene nodes and meshes of smgr: give it
    // a scene manager of its own (the cache uses a private null device).
    explicit Ctrack(irr::scene::ISceneManager* smgr);

    Ctrack(const Ctrack&) = delete;
    Ctrack& operator=(const Ctrack&) = delete;

    // The mesh of track_pieces::all[piece] (for a piece that shares its
    // predecessor's mesh, that mesh).
    const mesh& mesh_of(std::size_t piece) const { return meshes[mesh_index[piece]]; }
    // The grid index of track_pieces::all[piece], placed at its node's
    // transformation; null for pieces rays do not hit and missing meshes.
    const Cgrid_triangle_index* index_of(std::size_t piece) const { return indexes[piece].get(); }
    // The same piece as the rays of a scene see its node
    // (world/Cray_target.h); null where index_of is.
    const Cray_target* ray_target(std::size_t piece) const { return targets[piece].get(); }
    // The arch's box in the world frame (ISceneNode::getTransformedBoundingBox
    // of its node), which the lap gate tests the car's origin against; false
    // from has_gate when the arch's mesh is missing (no lap is ever timed).
    bool has_gate() const { return gate_found; }
    const irr::core::aabbox3df& gate_box() const { return gate; }
    // The walls of the border at its place (empty when its mesh is missing).
    const Cwall_contact& walls() const { return walls_; }
    // The same walls' triangles on the floor plane, as a plan draws them
    // (wall_triangles_from_node).
    const std::vector<Cwall_contact::triangle>& floor_walls() const { return floor_walls_; }
    // The archive's centre_line.txt as load_centre_line read it.
    const centre_line_member& centre_line() const { return centre_line_; }

    // A new mesh (one reference, the caller's) for a scene node of one
    // session, reading track's arrays of piece and keeping track alive;
    // null when the piece's mesh is missing.
    static irr::scene::IAnimatedMesh* create_mesh(const std::shared_ptr<const Ctrack>& track,
                                                  std::size_t piece);
    // The mesh of shape as the engine's geometry creator made it, without
    // a floor material.
    const mesh& generated(generated_shape shape) const { return generated_[static_cast<std::size_t>(shape)]; }
    // A new mesh (one reference, the caller's) for a scene node of one
    // session, reading track's arrays of shape and keeping track alive.
    static irr::scene::IMesh* create_generated_mesh(const std::shared_ptr<const Ctrack>& track,
                                                    generated_shape shape);
    // The same objects as shared pointers that keep track alive (null where
    // the plain accessors give null or no line).
    static std::shared_ptr<const Cgrid_triangle_index> index_of(const std::shared_ptr<const Ctrack>& track,
                                                                std::size_t piece);
    static std::shared_ptr<const Cwall_contact> walls_of(const std::shared_ptr<const Ctrack>& track);
    static std::shared_ptr<const Ccentre_line> centre_line_of(const std::shared_ptr<const Ctrack>& track);

    // The member that holds track_pieces::all[piece]'s mesh in the archive
    // mounted on files: the piece's own mesh file when it has one and the
    // archive holds it, else its mesh_file (the very pointer, so that callers
    // can tell the two apart).
    static const char* mesh_file_of(irr::io::IFileSystem* files, std::size_t piece);

    // The archive member's mesh as build_track takes it: our loader's, or
    // null. When our loader refuses a file (too short for its triangle
    // count), the scene manager falls back on the engine's own STL reader,
    // which returns whatever the bytes make (typed EAMT_OBJ, ours are
    // EAMT_UNKNOWN): such a mesh is dropped from the cache and taken as
    // missing. Owned by smgr's mesh cache.
    static irr::scene::IAnimatedMesh* load_mesh(irr::scene::ISceneManager* smgr, const char* file);

private:
    std::vector<mesh> meshes;
    std::size_t mesh_index[track_pieces::count];
    std::vector<std::unique_ptr<const Cgrid_triangle_index>> indexes;
    std::vector<std::unique_ptr<const Cray_target>> targets;
    bool gate_found = false;
    irr::core::aabbox3df gate;
    mesh generated_[generated_shape_count];
    Cwall_contact walls_;
    std::vector<Cwall_contact::triangle> floor_walls_;
    centre_line_member centre_line_;
};

#endif
