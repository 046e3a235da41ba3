#include "window/Crace_car_model.h"

#include "app/Capp.h"

using namespace irr;

namespace
{
// A node of the window's scene with a copy of part's mesh (the window's
// own: the car's meshes belong to its engine), coloured, placed as part is
// relative to its parent.
scene::IMeshSceneNode* copy_part(Capp& window, scene::IMeshSceneNode* part, scene::ISceneNode* parent,
                                 video::SColor colour)
{
    scene::IMeshManipulator* manipulator = window.smgr->getMeshManipulator();
    scene::SMesh* mesh = manipulator->createMeshCopy(part->getMesh());
    manipulator->setVertexColors(mesh, colour);
    scene::IMeshSceneNode* node = window.smgr->addMeshSceneNode(mesh, parent, -1, part->getPosition(),
                                                                part->getRotation(), part->getScale());
    mesh->drop();
    node->setMaterialFlag(video::EMF_LIGHTING, false);
    node->setMaterialFlag(video::EMF_FOG_ENABLE, false);
    return node;
}
}  // namespace

Crace_car_model::Crace_car_model(Capp& window, const Capp& source, video::SColor colour) : car(source)
{
    const video::SColor black(255, 0, 0, 0);
    scene::IMeshSceneNode* body = copy_part(window, car.body_node, nullptr, colour);
    model_body = body;
    scene::IMeshSceneNode* const parts[] = {car.rear_left_wheel_node, car.rear_right_wheel_node,
                                            car.front_left_wheel_node, car.front_right_wheel_node};
    for (scene::IMeshSceneNode* part : parts)
        copy_part(window, part, body, black);
    scene::IMeshSceneNode* const lidars[] = {car.lidar_left_node, car.lidar_right_node, car.lidar_front_node,
                                             car.lidar_top_node};
    for (int i = 0; i < 4; ++i)
        model_lidars[i] = copy_part(window, lidars[i], body, black);
    follow();
}

void Crace_car_model::follow()
{
    model_body->setPosition(car.body_node->getPosition());
    model_body->setRotation(car.body_node->getRotation());
    model_body->updateAbsolutePosition();
    for (scene::ISceneNode* part : model_body->getChildren())
        part->updateAbsolutePosition();
}
