#ifndef REDEZE_WORLD_CRAY_TARGET_H
#define REDEZE_WORLD_CRAY_TARGET_H

#include <irrlicht.h>

#include "world/Cgrid_triangle_index.h"

// A track piece that rays hit (the border, the arch: world/track_pieces.h),
// as the engine's scene collision manager sees its node when it is the only
// candidate of a ray query: the node's box first (the ray taken into the
// object frame by the inverse of the node's absolute transformation, in the
// engine's float arithmetic), then the nearest triangle hit of the piece's
// plain selector (Cgrid_triangle_index::nearest_hit, or every triangle when
// the grid cannot serve the ray), bit for bit what
// ISceneCollisionManager::getSceneNodeAndCollisionPointFromRay answers.
// No engine object, no virtual call, no allocation per ray: the lidars of
// every session on the track cast through one of these.
//
// Read-only once built, like the index it reads (which must outlive it,
// placed at the node's transformation): any number of threads may cast at
// once. The per-query marks of the grid walk belong to each thread.
class Cray_target
{
public:
    // index: placed (its placement() valid), its triangles those of the
    // node's mesh; node_box: the node's bounding box (object frame, mm), as
    // ISceneNode::getBoundingBox gives it.
    Cray_target(const Cgrid_triangle_index& index, const irr::core::aabbox3df& node_box);

    // The nearest hit of ray (world frame, mm); false for none. point: the
    // hit, world mm (untouched on a miss).
    bool nearest_hit(const irr::core::line3df& ray, irr::core::vector3df& point) const;

    // nearest_hit for count rays at once (hits[i], points[i] for rays[i]),
    // the same answers in less time: their walks through the grid overlap.
    void nearest_hits(const irr::core::line3df* rays, std::size_t count, bool* hits,
                      irr::core::vector3df* points) const;

    const Cgrid_triangle_index& index() const { return grid; }
    // The node's absolute transformation and bounding box.
    const irr::core::matrix4& transformation() const { return grid.placement().absolute; }
    const irr::core::aabbox3df& box() const { return node_box; }

private:
    // What the engine's box test says of line (object frame): yes when an
    // end lies so well inside the node's box, no when both ends lie so far
    // beyond one face, that the engine's test surely says so; else the
    // engine's test.
    bool through_box(const irr::core::line3df& line) const;
    // Those two tests with the margin m (mm) that the line's magnitude asks.
    bool well_inside(const irr::core::line3df& line, irr::f32 m) const;
    bool well_outside(const irr::core::line3df& line, irr::f32 m) const;
    // The engine's getCollisionPoint over every triangle the plain selector
    // lists for ray.
    bool every_triangle(const irr::core::line3df& ray, irr::core::vector3df& point) const;

    const Cgrid_triangle_index& grid;
    irr::core::aabbox3df node_box;
    irr::f32 margin;  // the least margin of well_inside and well_outside, mm
};

#endif
