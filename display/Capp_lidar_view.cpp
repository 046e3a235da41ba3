#include "app/Capp.h"

#include "display/lidar_view_text.h"

using namespace irr;

namespace
{
// Local +X of the lidar's box, mm: the sensors' own beam.
const core::vector3df beam_end_local(6000.f, 0.f, 0.f);
const video::SColor view_colour(0xFFFF0000);
}

void Capp::draw_lidar_view(scene::ISceneNode* node, s32 id_mask, s32 offset, core::stringw label)
{
    // A noise-free ray of its own: the view shows the geometry, not the
    // sensor's noisy reading.
    const core::vector3df start = node->getAbsolutePosition();
    core::vector3df end;
    node->getAbsoluteTransformation().transformVect(end, beam_end_local);

    core::vector3df hit_point(0.f, 0.f, 0.f);
    core::triangle3df hit_triangle(hit_point, hit_point, hit_point);
    const scene::ISceneNode* hit_node = collision_manager->getSceneNodeAndCollisionPointFromRay(
        core::line3df(start, end), hit_point, hit_triangle, id_mask, nullptr, false);

    // Beam and triangle are in world coordinates, drawn with the view and
    // projection that drawAll left behind.
    video::SMaterial material;
    material.Lighting = false;
    material.DiffuseColor = view_colour;
    driver->setMaterial(material);
    driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);

    f32 range_mm = 0.f;
    if (hit_node)
    {
        driver->draw3DTriangle(hit_triangle, view_colour);
        driver->draw3DLine(start, hit_point, view_colour);
        range_mm = (hit_point - start).getLength();
    }

    // The fonts come from the archive; without one the beams still show.
    if (font_small)
        font_small->draw(lidar_view_text(label, hit_node != nullptr, range_mm),
                         core::recti(10, 200 + offset, 200, 220 + offset), view_colour, false, false,
                         nullptr);
}
