#ifndef REDEZE_WORLD_CGRIDTRIANGLESELECTOR_H
#define REDEZE_WORLD_CGRIDTRIANGLESELECTOR_H

#include <memory>
#include <vector>

#include <irrlicht.h>

#include "world/Cgrid_triangle_index.h"

// A triangle selector for a static mesh whose ray query hands the engine's
// collision manager only the triangles near the ray, so that a lidar cast
// tests a few triangles instead of the whole border. The collision manager's
// readings stay bit for bit those of the engine's plain selector
// (ISceneManager::createTriangleSelector(mesh, node)):
// - the ray query returns a subsequence of what the plain selector returns
//   (same object-frame box filter, same order) holding every triangle that
//   the engine's ray test can hit no farther than its nearest hit, so the
//   nearest hit and the tie-break (the first listed wins) are unchanged;
// - the triangles come out of a plain selector kept inside, so they carry the
//   engine's own arithmetic: node absolute transformation, then the caller's
//   transform, exactly as the plain selector computes them;
// - every other member answers what the plain selector answers.
//
// Index: a uniform grid of square cells over the object frame's floor plane
// (x, z). Each triangle is filed in every cell its x/z box touches, grown by
// the engine's tolerance (its inside test accepts points slightly outside a
// triangle). A ray walks the cells within a small margin of its x/z shadow,
// from its start, so rays along cell borders, through corners, vertical or of
// zero length lose nothing; it stops past the first triangle it surely hits
// (crossed well inside, not grazing: the engine must find that hit, and its
// nearest is no farther). Of the triangles it meets, those the engine surely
// misses are left out: the segment stays on one side of the triangle's plane,
// or crosses it well outside the triangle's allowance, by margins far above
// the engine's rounding. Each query stamps the triangles it looks at, so no
// marks need clearing. Each cell keeps its clearance (how many cells away the
// nearest cell holding a triangle is), so the walk strides over empty space.
// Slivers (an angle within 1e-3 rad of 0 or 180
// degrees), whose tolerance reaches far outside them, and triangles with
// non-finite corners are handed to every ray.
//
// The node's absolute transformation is re-read on every query, as the plain
// selector does; when it (or the caller's transform) changes, the transformed
// triangles are fetched again from the inner selector. The grid stays in the
// object frame and serves any rotation, translation and uniform scale; other
// transformations, a caller's transform, and rays with non-finite ends fall
// back to testing every triangle against the engine's box filter, which
// still gives the plain selector's answer.
//
// The box filter repeats the engine's float arithmetic (matrix4.h inverse and
// transformBoxEx), so this file, like the engine, must be built without
// fused multiply-add contraction (the default x86-64 target has none).
// Not for meshes that change after construction (the plain selector copies
// them once too), nor for concurrent queries on one selector (the engine's
// collision manager is not reentrant either).
//
// What depends only on the mesh (the object-frame triangles and the grid)
// is a Cgrid_triangle_index, read-only, which selectors of the same mesh in
// several scene managers may share (one track per process, world/Ctrack.h):
// each selector keeps its own query stamps and candidate list, and fetches
// world triangles of its own only for a transformation other than the one
// the index was placed at. Such a selector makes its inner plain selector
// only when a query needs the engine's own list.
class CGridTriangleSelector : public irr::scene::ITriangleSelector
{
public:
    // Where the cells lie, in the mesh's object frame (that of the node), mm.
    using grid_cells = Cgrid_triangle_index::grid_cells;

    // Indexes mesh (read once, as the engine reads it: 16-bit indices) for
    // node, whose absolute transformation places the triangles in the world.
    // The node is not grabbed: it owns the selector. smgr makes the inner
    // plain selector. A null mesh gives a selector without triangles.
    // cell_size: edge of a cell in object mm, 0 to choose it from the mesh;
    // cell borders lie on multiples of it (it grows only if the grid would
    // exceed 32768 cells a side or 2^24 cells).
    CGridTriangleSelector(irr::scene::ISceneManager* smgr, irr::scene::IMesh* mesh,
                          irr::scene::ISceneNode* node, irr::f64 cell_size = 0);
    // The same selector on an index built elsewhere from a mesh equal to
    // mesh (same buffers, vertices and indices), typically shared by many
    // selectors. mesh is grabbed (the inner plain selector is made from it
    // when first needed); node is not. A null index gives a selector
    // without triangles.
    CGridTriangleSelector(irr::scene::ISceneManager* smgr, irr::scene::IMesh* mesh,
                          irr::scene::ISceneNode* node, std::shared_ptr<const Cgrid_triangle_index> index);
    ~CGridTriangleSelector() override;

    CGridTriangleSelector(const CGridTriangleSelector&) = delete;
    CGridTriangleSelector& operator=(const CGridTriangleSelector&) = delete;

    irr::s32 getTriangleCount() const override;

    // All triangles, world frame (then transform), as the plain selector.
    void getTriangles(irr::core::triangle3df* triangles, irr::s32 arraySize, irr::s32& outTriangleCount,
                      const irr::core::matrix4* transform = 0) const override;

    // Triangles not wholly outside box (world frame), as the plain selector.
    void getTriangles(irr::core::triangle3df* triangles, irr::s32 arraySize, irr::s32& outTriangleCount,
                      const irr::core::aabbox3d<irr::f32>& box,
                      const irr::core::matrix4* transform = 0) const override;

    // The triangles the engine's ray test can hit along line (world frame,
    // mm), in the plain selector's order, transformed as it transforms them.
    // Writes at most arraySize triangles (none when arraySize <= 0); the
    // collision manager always offers room for getTriangleCount().
    void getTriangles(irr::core::triangle3df* triangles, irr::s32 arraySize, irr::s32& outTriangleCount,
                      const irr::core::line3d<irr::f32>& line,
                      const irr::core::matrix4* transform = 0) const override;

    // What the engine's collision manager's getCollisionPoint(ray, this, ...)
    // answers (ray in the world frame, mm), without the triangle list: the
    // same test of each triangle the list would hold, in the same float
    // arithmetic, the nearest hit and, of equally near ones, the first
    // listed. hit: point and triangle are the engine's, bit for bit; miss:
    // the engine finds none; ask_engine: this ray or frame does not use the
    // grid (point and triangle untouched), the engine's own call answers.
    using ray_answer = Cgrid_triangle_index::ray_answer;
    ray_answer nearest_hit(const irr::core::line3d<irr::f32>& ray, irr::core::vector3df& point,
                           irr::core::triangle3df& triangle) const;

    irr::scene::ISceneNode* getSceneNodeForTriangle(irr::u32 triangleIndex) const override;
    irr::u32 getSelectorCount() const override;
    irr::scene::ITriangleSelector* getSelector(irr::u32 index) override;
    const irr::scene::ITriangleSelector* getSelector(irr::u32 index) const override;

    // The grid, object frame, mm.
    const grid_cells& grid() const { return index->cells(); }
    // How many triangles every ray is handed whatever its path.
    irr::u32 everywhere_count() const { return static_cast<irr::u32>(index->everywhere().size()); }
    // The index the grid reads.
    const std::shared_ptr<const Cgrid_triangle_index>& shared_index() const { return index; }
    // Whether the node's current transformation lets rays use the grid
    // (false: every query tests all triangles, still with the engine's answer).
    bool grid_serves_current_frame() const;

private:
    using frame_state = Cgrid_triangle_index::frame;

    // The world frame of the node's transformation as it is now (and of
    // transform): the index's placement when it is that one, else this
    // selector's own, brought up to date.
    const frame_state& refresh(const irr::core::matrix4* transform) const;
    // The engine's plain selector for the mesh and node, made when first needed.
    irr::scene::ITriangleSelector* engine_selector() const;

    irr::scene::ISceneManager* smgr;  // not grabbed: it owns the node that owns this
    irr::scene::IMesh* mesh;          // grabbed
    irr::scene::ISceneNode* node;     // not grabbed
    std::shared_ptr<const Cgrid_triangle_index> index;

    // This selector's own: the engine's selector for the same mesh and node,
    // the world frame of a transformation the index was not placed at, and
    // per query, the stamps and the candidates.
    mutable irr::scene::ITriangleSelector* plain = nullptr;
    mutable frame_state own;
    mutable Cgrid_triangle_index::query_marks marks;
    mutable std::vector<irr::u32> candidates;
};

#endif
