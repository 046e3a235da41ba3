#ifndef REDEZE_WORLD_CGRIDTRIANGLESELECTOR_H
#define REDEZE_WORLD_CGRIDTRIANGLESELECTOR_H

#include <vector>

#include <irrlicht.h>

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
// them once too), nor for concurrent queries (the engine's collision manager
// is not reentrant either).
class CGridTriangleSelector : public irr::scene::ITriangleSelector
{
public:
    // Where the cells lie, in the mesh's object frame (that of the node), mm.
    struct grid_cells
    {
        irr::f64 origin_x;   // x of the first column's low edge, a multiple of cell_size, mm
        irr::f64 origin_z;   // z of the first row's low edge, a multiple of cell_size, mm
        irr::f64 cell_size;  // edge of a square cell, mm
        irr::u32 columns;    // cells along x; 0 when no triangle is indexed
        irr::u32 rows;       // cells along z
    };

    // Indexes mesh (read once, as the engine reads it: 16-bit indices) for
    // node, whose absolute transformation places the triangles in the world.
    // The node is not grabbed: it owns the selector. smgr makes the inner
    // plain selector. A null mesh gives a selector without triangles.
    // cell_size: edge of a cell in object mm, 0 to choose it from the mesh;
    // cell borders lie on multiples of it (it grows only if the grid would
    // exceed 32768 cells a side or 2^24 cells).
    CGridTriangleSelector(irr::scene::ISceneManager* smgr, irr::scene::IMesh* mesh,
                          irr::scene::ISceneNode* node, irr::f64 cell_size = 0);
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
    enum class ray_answer
    {
        miss,
        hit,
        ask_engine
    };
    ray_answer nearest_hit(const irr::core::line3d<irr::f32>& ray, irr::core::vector3df& point,
                           irr::core::triangle3df& triangle) const;

    irr::scene::ISceneNode* getSceneNodeForTriangle(irr::u32 triangleIndex) const override;
    irr::u32 getSelectorCount() const override;
    irr::scene::ITriangleSelector* getSelector(irr::u32 index) override;
    const irr::scene::ITriangleSelector* getSelector(irr::u32 index) const override;

    // The grid, object frame, mm.
    const grid_cells& grid() const { return cells; }
    // How many triangles every ray is handed whatever its path.
    irr::u32 everywhere_count() const { return static_cast<irr::u32>(everywhere.size()); }
    // Whether the node's current transformation lets rays use the grid
    // (false: every query tests all triangles, still with the engine's answer).
    bool grid_serves_current_frame() const;

private:
    // What the node's transformation (and the caller's transform) was when the
    // transformed triangles were last fetched, and what follows from it.
    struct frame_state
    {
        bool valid = false;
        bool has_transform = false;
        irr::core::matrix4 absolute;   // the node's, as last read
        irr::core::matrix4 transform;  // the caller's, when has_transform
        bool invertible = false;       // the engine's getInverse succeeded
        irr::core::matrix4 inverse;    // the engine's inverse of absolute (its box filter uses it)
        bool grid_usable = false;      // a similarity whose transformed triangles keep their shape
        irr::f64 to_object[12];        // world to object, double: rows of x, y, z then translation
        irr::f64 scale = 1;            // the similarity's scale, world mm per object mm
    };

    // A ray's segment as the walk and the triangle tests use it.
    struct ray_query
    {
        irr::f64 a[3], b[3];      // its ends in the object frame, mm
        irr::f64 margin;          // for the engine's rounding, object mm
        irr::f64 start[3];        // world, mm
        irr::f64 direction[3];    // end - start, world mm
        irr::f64 length;          // world mm
        irr::f64 inverse_length;  // 1 / length, infinite for a point
        irr::f64 size;            // largest magnitude of its ends and of the node's translation, world mm
        irr::f64 world_margin;    // margin in world mm
        irr::f64 stop;            // fraction of the segment beyond which no triangle is wanted
    };
    // A world triangle's plane and edges, in double.
    struct world_plane
    {
        irr::f64 normal[3];      // (B - A) x (C - A), mm²
        irr::f64 offset;         // normal . A
        irr::f64 normal_length;  // |normal|
        irr::f64 inverse_normal_length;
        // Per edge AB, BC, CA: its unit normal in the plane, towards the
        // inside, and that normal . the edge's first corner.
        irr::f64 edges[3][4];
    };
    // The part of world_plane the first look at a triangle reads, kept apart
    // so that it shares cache lines with fewer bytes.
    struct plane_side
    {
        irr::f64 normal[3];
        irr::f64 offset;
        irr::f64 normal_length;
    };
    // What the engine's ray test can make of a triangle.
    struct verdict
    {
        bool miss;               // no hit, whatever its rounding
        irr::f64 sure_fraction;  // a sure hit within this fraction of the segment; infinity when not sure
        irr::f64 near_fraction;  // a hit, if any, lies at this fraction of the segment or beyond (0: unknown)
    };

    void build_grid(irr::f64 cell_size);
    // Brings frame up to date with the node and transform.
    void refresh(const irr::core::matrix4* transform) const;
    bool world_shapes_keep_reach() const;
    static world_plane plane_of(const irr::core::triangle3df& triangle);
    // Fills q for line (world frame) and starts a new query; false when the
    // line cannot use the grid (an end not finite).
    bool prepare(const irr::core::line3d<irr::f32>& line, ray_query& q) const;
    verdict classify(const ray_query& q, irr::u32 triangle) const;
    // classify past its first look: the segment's ends are not both clearly
    // on one side of the plane (start_side, along: normal . (start - A) and
    // normal . (end - start)).
    verdict classify_crossing(const ray_query& q, irr::u32 triangle, irr::f64 start_side,
                              irr::f64 along) const;
    // Hands visit(triangle) every indexed triangle filed in a cell near q's
    // shadow in the object frame, once each, from the ray's start on, up to
    // where q.stop says nothing more is wanted.
    template <class Visit>
    void walk(ray_query& q, Visit&& visit) const;

    irr::scene::ITriangleSelector* plain;  // the engine's selector for the same mesh and node
    irr::scene::ISceneNode* node;          // not grabbed

    // The mesh's triangles in the object frame, in the engine's order, and
    // their box as the engine computes it (it always holds the origin).
    std::vector<irr::core::triangle3df> local;
    irr::core::aabbox3df local_box;
    // Per indexed triangle: how far beyond its corners the engine may still
    // report a hit (object mm); 0 for the triangles handed to every ray.
    std::vector<irr::f32> reach;

    grid_cells cells;
    irr::f64 inverse_size = 1;         // 1 / cells.cell_size
    std::vector<irr::u32> cell_first;  // columns * rows + 1 offsets into cell_triangles
    std::vector<irr::u32> cell_triangles;
    std::vector<irr::u32> everywhere;  // ascending
    std::vector<irr::u8> clearance;    // per cell: cells to the nearest one holding a triangle, at most 255

    mutable frame_state frame;
    mutable std::vector<irr::core::triangle3df> world;  // as the inner selector returns them
    mutable std::vector<world_plane> planes;
    mutable std::vector<plane_side> sides;  // of the world triangles
    mutable std::vector<irr::u32> seen;     // per triangle: the last query that looked at it
    mutable irr::u32 query = 0;
    mutable std::vector<irr::u32> candidates;
};

#endif
