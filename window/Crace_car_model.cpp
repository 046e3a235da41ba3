#include "window/Crace_car_model.h"

#include "app/Capp.h"
#include "session/Csession.h"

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

Crace_car_model::Crace_car_model(Capp& window, const Csession& source, video::SColor colour) : car(source)
{
    const video::SColor black(255, 0, 0, 0);
    scene::IMeshSceneNode* body = copy_part(window, window.body_node, nullptr, colour);
    model_body = body;
    scene::IMeshSceneNode* const parts[] = {window.rear_left_wheel_node, window.rear_right_wheel_node,
                                            window.front_left_wheel_node, window.front_right_wheel_node};
    for (scene::IMeshSceneNode* part : parts)
        copy_part(window, part, body, black);
    scene::IMeshSceneNode* const lidars[] = {window.lidar_left_node, window.lidar_right_node,
                                             window.lidar_front_node, window.lidar_top_node};
    const std::vector<rangefinder_description>& mounts = car.model()->description.rangefinders;
    for (std::size_t i = 0; i < 4; ++i)
    {
        model_lidars[i] = copy_part(window, lidars[i], body, black);
        // This car's own mounts, which a varied car turns.
        if (i < mounts.size())
        {
            model_lidars[i]->setPosition(mounts[i].position);
            model_lidars[i]->setRotation(mounts[i].rotation);
        }
    }
    follow();
}

void Crace_car_model::follow()
{
    model_body->setPosition(car.car().position);
    model_body->setRotation(car.car().rotation);
    model_body->updateAbsolutePosition();
    for (scene::ISceneNode* part : model_body->getChildren())
        part->updateAbsolutePosition();
}
