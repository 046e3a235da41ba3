#ifndef REDEZE_WORLD_GENERATED_MESHES_H
#define REDEZE_WORLD_GENERATED_MESHES_H

#include <cstddef>
#include <memory>

#include <irrlicht.h>

class Ctrack;

// The meshes a scene generates rather than loads from the archive: the
// car's parts (build_robot) and the floor (build_track), each made by the
// engine's geometry creator from the one list of shapes here. Sizes in mm.
enum class generated_shape
{
    body,          // the car's body, 230 x 36 x 90 (sim/lidar_obstacle.h)
    wide_wheel,    // a rear wheel: a closed cylinder of radius 24, 40 wide, 32 segments
    narrow_wheel,  // a front wheel: the same, 25 wide
    lidar_box,     // a lidar's housing, 21 x 35 x 18.5
    floor,         // 12 x 12 tiles of 5000, the texture once on each
};
constexpr std::size_t generated_shape_count = 5;

// A new mesh of shape (one reference, the caller's), as the engine's
// geometry creator makes it; the floor's buffer takes floor_material when
// it is given.
irr::scene::IMesh* generate_mesh(const irr::scene::IGeometryCreator* creator, generated_shape shape,
                                 irr::video::SMaterial* floor_material = nullptr);

// shape's mesh for one scene of smgr (one reference, the caller's). With a
// shared track (a session's, Capp_options::track) it reads the arrays the
// track generated once for every session on it (Ctrack::create_generated_mesh);
// without one it is generated anew, as the windowed program always makes
// it. The two hold the same vertices, indices, boxes and material. The
// floor's buffer takes floor_material when it is given.
irr::scene::IMesh* scene_mesh(irr::scene::ISceneManager* smgr, const std::shared_ptr<const Ctrack>& track,
                              generated_shape shape, irr::video::SMaterial* floor_material = nullptr);

#endif
