#include "app/Capp.h"

#include "display/lidar_view_text.h"
#include "sim/lidar_beam.h"
#include "sim/lidar_obstacle.h"
#include "world/track_layout.h"

using namespace irr;

namespace
{
const video::SColor view_colour(0xFFFF0000);
}

void Capp::draw_lidar_view(scene::ISceneNode* node, s32 id_mask, s32 offset, core::stringw label,
                           const std::vector<lidar_obstacle>* obstacles)
{
    // A noise-free beam of its own, as long as the sensors': the view shows
    // the geometry, not the sensor's noisy reading.
    lidar_beam beam = cast_lidar_beam(collision_manager, node, id_mask, track_layout::beam_length);
    // Another car nearer than the walls: the beam ends on its body, which
    // has no triangle to show.
    const bool on_body =
        nearer_obstacle(beam.start, beam.end, obstacles, beam.hit_node != nullptr, beam.length);
    if (on_body)
        beam.point = beam.start + (beam.end - beam.start).normalize() * beam.length;

    // Beam and triangle are in world coordinates, drawn with the view and
    // projection that drawAll left behind.
    video::SMaterial material;
    material.Lighting = false;
    material.DiffuseColor = view_colour;
    driver->setMaterial(material);
    driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);

    if (beam.hit_node && !on_body)
        driver->draw3DTriangle(beam.triangle, view_colour);
    if (beam.hit_node || on_body)
        driver->draw3DLine(beam.start, beam.point, view_colour);

    // The fonts come from the archive; without one the beams still show.
    if (font_small)
        font_small->draw(lidar_view_text(label, beam.hit_node != nullptr || on_body, beam.length),
                         core::recti(10, 200 + offset, 200, 220 + offset), view_colour, false, false,
                         nullptr);
}
