#include "car/car_placement.h"

using namespace irr;

core::matrix4 relative_transformation(const core::vector3df& position, const core::vector3df& rotation)
{
    // ISceneNode::getRelativeTransformation; a scale of 1 multiplies nothing.
    core::matrix4 m;
    m.setRotationDegrees(rotation);
    m.setTranslation(position);
    return m;
}

namespace
{
// The scene manager is the root node: at the origin, unrotated.
const core::matrix4& root_transformation()
{
    static const core::matrix4 root =
        relative_transformation(core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 0.f));
    return root;
}
}  // namespace

core::matrix4 body_transformation(const core::vector3df& position, const core::vector3df& rotation)
{
    // ISceneNode::updateAbsolutePosition: the parent's times the node's own.
    return root_transformation() * relative_transformation(position, rotation);
}

const core::matrix4& created_body_transformation()
{
    static const core::matrix4 body =
        body_transformation(core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 0.f));
    return body;
}

const core::matrix4& created_part_transformation()
{
    static const core::matrix4 part =
        created_body_transformation() *
        relative_transformation(core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 0.f));
    return part;
}

world_beam beam_of(const core::matrix4& rangefinder, f32 range_mm)
{
    world_beam beam;
    beam.start = rangefinder.getTranslation();
    rangefinder.transformVect(beam.end, core::vector3df(range_mm, 0.f, 0.f));
    return beam;
}

car_geometry geometry_of(const car_description& car)
{
    car_geometry g;
    for (const rangefinder_description& r : car.rangefinders)
        g.mounts.push_back(relative_transformation(r.position, r.rotation));
    return g;
}
