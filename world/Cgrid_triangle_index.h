#ifndef REDEZE_WORLD_CGRID_TRIANGLE_INDEX_H
#define REDEZE_WORLD_CGRID_TRIANGLE_INDEX_H

#include <vector>

#include <irrlicht.h>

// The part of a CGridTriangleSelector that depends only on its mesh (and,
// for one placement, on its node's transformation): the mesh's triangles in
// the object frame as the engine's plain selector copies them, the grid of
// cells that files them, and optionally the world-frame triangles and planes
// for one absolute transformation of the node. See CGridTriangleSelector.h
// for what the grid does and why it answers as the engine does.
//
// Read-only once built, so one index serves every selector of the same mesh
// in the process, on any thread at once: the constructor computes every
// member (the placement included); every other member function is const and
// no data member is mutable, and holders keep it as
// std::shared_ptr<const Cgrid_triangle_index>. It holds no engine object
// (no reference count is ever touched through it), only the engine's value
// types. Per-query state (stamps, candidate lists) and the world frames of
// other transformations belong to each selector.
class Cgrid_triangle_index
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

    // The triangles in one world frame: the node's absolute transformation
    // (and a caller's transform), and what follows from it.
    struct frame
    {
        bool valid = false;
        bool has_transform = false;
        irr::core::matrix4 absolute;   // the node's
        irr::core::matrix4 transform;  // the caller's, when has_transform
        bool invertible = false;       // the engine's getInverse succeeded
        irr::core::matrix4 inverse;    // the engine's inverse of absolute (its box filter uses it)
        bool grid_usable = false;      // a similarity whose transformed triangles keep their shape
        irr::f64 to_object[12];        // world to object, double: rows of x, y, z then translation
        irr::f64 scale = 1;            // the similarity's scale, world mm per object mm
        // As the engine's plain selector returns them (world frame, mm).
        std::vector<irr::core::triangle3df> world;
        // Only when grid_usable: per world triangle.
        std::vector<world_plane> planes;
        std::vector<plane_side> sides;
    };

    // Indexes mesh (read once, as the engine reads it: 16-bit indices).
    // plain is the engine's plain selector for the same mesh (and node, if
    // any); its triangle count decides whether the grid may stand in for it
    // (a null plain, or a null mesh, gives an index without triangles).
    // cell_size: edge of a cell in object mm, 0 to choose it from the mesh;
    // cell borders lie on multiples of it (it grows only if the grid would
    // exceed 32768 cells a side or 2^24 cells).
    // placed_node: when not null (the node of plain), the world frame of
    // its absolute transformation as it is now is computed too (placement()),
    // with the triangles plain returns for it.
    Cgrid_triangle_index(const irr::scene::IMesh* mesh, const irr::scene::ITriangleSelector* plain,
                         irr::f64 cell_size = 0, const irr::scene::ISceneNode* placed_node = nullptr);

    Cgrid_triangle_index(const Cgrid_triangle_index&) = delete;
    Cgrid_triangle_index& operator=(const Cgrid_triangle_index&) = delete;

    // What the engine's plain selector counts.
    irr::s32 engine_count() const { return engine_count_; }
    // The mesh's triangles in the object frame, in the engine's order; empty
    // when the engine counts otherwise (every query then goes to the engine).
    const std::vector<irr::core::triangle3df>& local() const { return local_; }
    // Their box as the engine computes it (it always holds the origin).
    const irr::core::aabbox3df& local_box() const { return local_box_; }
    // Per indexed triangle: how far beyond its corners the engine may still
    // report a hit (object mm); 0 for the triangles handed to every ray.
    const std::vector<irr::f32>& reach() const { return reach_; }
    const grid_cells& cells() const { return cells_; }
    irr::f64 inverse_size() const { return inverse_size_; }  // 1 / cells().cell_size
    // cells().columns * rows + 1 offsets into cell_triangles().
    const std::vector<irr::u32>& cell_first() const { return cell_first_; }
    const std::vector<irr::u32>& cell_triangles() const { return cell_triangles_; }
    // The triangles handed to every ray, ascending.
    const std::vector<irr::u32>& everywhere() const { return everywhere_; }
    // Per cell: cells to the nearest one holding a triangle, at most 255.
    const std::vector<irr::u8>& clearance() const { return clearance_; }

    // Cell of a coordinate along one axis, clamped to the grid. Filing and
    // queries both use it, so a point is always filed and looked up alike;
    // it is monotonic in the coordinate.
    static irr::u32 cell_of(irr::f64 coordinate, irr::f64 origin, irr::f64 inverse_size, irr::u32 count)
    {
        const irr::f64 k = (coordinate - origin) * inverse_size;
        if (!(k >= 1))
            return 0;
        if (k >= irr::f64(count - 1))
            return count - 1;
        return static_cast<irr::u32>(k);
    }

    // The world frame computed for the placed node (valid is false when
    // there was none).
    const frame& placement() const { return placement_; }

    // Fills f for the node's absolute transformation and the caller's
    // transform (null: none): the triangles plain returns, the engine's
    // inverse, and, when the transformation is a similarity that keeps the
    // triangles' reach, the planes the grid's ray tests read. has_node:
    // plain belongs to a node (without one, absolute is the identity).
    void compute_frame(frame& f, const irr::core::matrix4& absolute, const irr::core::matrix4* transform,
                       const irr::scene::ITriangleSelector* plain, bool has_node) const;

private:
    void build_grid(irr::f64 cell_size);
    bool world_shapes_keep_reach(const frame& f) const;
    static world_plane plane_of(const irr::core::triangle3df& triangle);

    irr::s32 engine_count_ = 0;
    std::vector<irr::core::triangle3df> local_;
    irr::core::aabbox3df local_box_;
    std::vector<irr::f32> reach_;
    grid_cells cells_;
    irr::f64 inverse_size_ = 1;
    std::vector<irr::u32> cell_first_;
    std::vector<irr::u32> cell_triangles_;
    std::vector<irr::u32> everywhere_;
    std::vector<irr::u8> clearance_;
    frame placement_;
};

#endif
