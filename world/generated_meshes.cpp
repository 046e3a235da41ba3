#include "world/generated_meshes.h"

#include "sim/lidar_obstacle.h"
#include "world/Ctrack.h"

using namespace irr;

scene::IMesh* generate_mesh(const scene::IGeometryCreator* creator, generated_shape shape,
                            video::SMaterial* floor_material)
{
    switch (shape)
    {
    case generated_shape::body:
        return creator->createCubeMesh(core::vector3df(car_body_length, car_body_height, car_body_width));
    case generated_shape::wide_wheel:
        return creator->createCylinderMesh(24, 40, 32, video::SColor(0xFFFFFFFF), true, 0.f);
    case generated_shape::narrow_wheel:
        return creator->createCylinderMesh(24, 25, 32, video::SColor(0xFFFFFFFF), true, 0.f);
    case generated_shape::lidar_box:
        return creator->createCubeMesh(core::vector3df(21, 35, 18.5f));
    case generated_shape::floor:
        return creator->createHillPlaneMesh(core::dimension2df(5000, 5000), core::dimension2du(12, 12),
                                            floor_material, 0.f, core::dimension2df(0, 0),
                                            core::dimension2df(12, 12));
    }
    return nullptr;
}

scene::IMesh* scene_mesh(scene::ISceneManager* smgr, const std::shared_ptr<const Ctrack>& track,
                         generated_shape shape, video::SMaterial* floor_material)
{
    if (!track)
        return generate_mesh(smgr->getGeometryCreator(), shape, floor_material);
    scene::IMesh* mesh = Ctrack::create_generated_mesh(track, shape);
    // The geometry creator copies the material into the floor's only buffer.
    if (floor_material && shape == generated_shape::floor)
        mesh->getMeshBuffer(0)->getMaterial() = *floor_material;
    return mesh;
}
