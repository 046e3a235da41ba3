#include "sim/car_transformations.h"

using namespace irr;

void rewind_absolute_transformations(scene::ISceneNode* node)
{
    const core::vector3df position = node->getPosition();
    const core::vector3df rotation = node->getRotation();
    const core::vector3df scale = node->getScale();
    node->setPosition(core::vector3df(0.f, 0.f, 0.f));
    node->setRotation(core::vector3df(0.f, 0.f, 0.f));
    node->setScale(core::vector3df(1.f, 1.f, 1.f));
    node->updateAbsolutePosition();
    node->setPosition(position);
    node->setRotation(rotation);
    node->setScale(scale);
    for (scene::ISceneNode* child : node->getChildren())
        rewind_absolute_transformations(child);
}

void update_absolute_transformations(scene::ISceneNode* node)
{
    node->updateAbsolutePosition();
    for (scene::ISceneNode* child : node->getChildren())
        update_absolute_transformations(child);
}
