#ifndef REDEZE_WORLD_CGRID_TRIANGLE_INDEX_H
#define REDEZE_WORLD_CGRID_TRIANGLE_INDEX_H

#include <algorithm>
#include <cmath>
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
// other transformations belong to each caller (a selector, a thread).
//
// It answers the engine's nearest hit of a ray itself (nearest_hit), with
// each world triangle's part of the engine's ray test computed once per
// frame (cast_triangle), for the selector and for callers without any
// engine object (world/Cray_target.h).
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

    // What the engine's ray test of one world triangle computes from the
    // triangle alone (triangle3d::getIntersectionWithLine: its plane, then
    // its inside test in double), computed once per frame with the same
    // vector operations in the same order, and its box for the collision
    // manager's first cull (a corner that is not a number widens the box to
    // infinity on that axis, so the cull keeps the triangle as the engine's
    // does).
    struct cast_triangle
    {
        irr::core::vector3d<irr::f64> normal;  // getNormal().normalize() of the double triangle
        irr::f64 offset;                       // pointA . normal
        // Per inside test isOnSameSide(p, p2, a, b), in the order
        // isPointInside makes them: a, b - a, (b - a) x (p2 - a), and b - a
        // normalised.
        struct side
        {
            irr::core::vector3d<irr::f64> a;
            irr::core::vector3d<irr::f64> b_minus_a;
            irr::core::vector3d<irr::f64> across;
            irr::core::vector3d<irr::f64> unit_b_minus_a;
        };
        side sides[3];
        irr::f32 low[3], high[3];  // world box, mm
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
        // Whether inverse moves without turning or scaling (its 3 x 3 part is
        // the identity exactly, as for a node placed by a translation alone):
        // then the engine's transformVect and transformBoxEx of finite values
        // by it come to adding its translation, value for value (products
        // by 1 and by 0 are exact, sums with a zero too); only the sign of a
        // zero may differ, which no comparison sees.
        bool inverse_translates = false;
        irr::core::vector3df inverse_translation;  // inverse's, mm
        // The engine's inverse applied to a finite point (inverse_translates)
        // or to any point, value for value as its transformVect.
        void inverse_transform(irr::core::vector3df& p) const
        {
            if (inverse_translates && std::isfinite(p.X + p.Y + p.Z))
                p += inverse_translation;
            else
                inverse.transformVect(p);
        }
        bool grid_usable = false;  // a similarity whose transformed triangles keep their shape
        irr::f64 to_object[12];    // world to object, double: rows of x, y, z then translation
        irr::f64 scale = 1;        // the similarity's scale, world mm per object mm
        // As the engine's plain selector returns them (world frame, mm).
        std::vector<irr::core::triangle3df> world;
        // Only when grid_usable: per world triangle.
        std::vector<world_plane> planes;
        std::vector<plane_side> sides;
        std::vector<cast_triangle> casts;
    };

    // Per-query marks of the triangles a walk has handed out, kept by each
    // caller (a selector, a thread): a query stamps the triangles it looks
    // at with a number of its own, so nothing needs clearing between
    // queries.
    struct query_marks
    {
        std::vector<irr::u32> seen;  // per triangle: the last query that looked at it
        irr::u32 query = 0;
    };

    // What the engine's answer to a ray through the grid is.
    enum class ray_answer
    {
        miss,        // the engine finds no hit
        hit,         // point (and triangle) are the engine's, bit for bit
        ask_engine,  // this ray or frame does not use the grid: only the engine can answer
    };

    // What the engine's collision manager's getCollisionPoint(ray, selector)
    // answers for the engine's plain selector of this mesh on a node in
    // frame f (ray in the world frame, mm), from the triangles the grid
    // files near the ray: the same test of each, in the same float
    // arithmetic, the nearest hit and, of equally near ones, the first
    // listed. has_node: the selector belongs to a node (its box filter is
    // then taken into the object frame). triangle may be null. marks are
    // the caller's (grown to the triangle count here; no allocation once
    // grown).
    ray_answer nearest_hit(const irr::core::line3df& ray, const frame& f, bool has_node, query_marks& marks,
                           irr::core::vector3df& point, irr::core::triangle3df* triangle) const;

    // nearest_hit for count rays in frame f at once, each with marks of its
    // own (marks[i]): answers[i] and points[i] are what nearest_hit answers
    // for rays[i]. Their walks take turns column by column.
    void nearest_hits(const irr::core::line3df* rays, std::size_t count, const frame& f, bool has_node,
                      query_marks* marks, ray_answer* answers, irr::core::vector3df* points) const;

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
        const frame* in;          // the world frame the rays are in
        irr::u32* seen;           // the caller's marks
        irr::u32 stamp;           // this query's mark
    };
    // What the engine's ray test can make of a triangle.
    struct verdict
    {
        bool miss;               // no hit, whatever its rounding
        irr::f64 sure_fraction;  // a sure hit within this fraction of the segment; infinity when not sure
        irr::f64 near_fraction;  // a hit, if any, lies at this fraction of the segment or beyond (0: unknown)
    };
    // Fills q for line (world frame) in frame f (one whose grid_usable is
    // true) and starts a new query on marks; false when the line cannot use
    // the grid (an end not finite).
    bool prepare(const irr::core::line3df& line, const frame& f, query_marks& marks, ray_query& q) const;
    verdict classify(const ray_query& q, irr::u32 triangle) const;
    // Hands visit(triangle) every indexed triangle filed in a cell near q's
    // shadow in the object frame, once each, from the ray's start on, up to
    // where q.stop says nothing more is wanted (visit may lower it).
    template <class Visit>
    void walk(ray_query& q, Visit&& visit) const;
    // The same walk a column at a time, for walks that take turns: begin
    // says whether there is anything to walk; each column then hands out
    // its triangles and says whether another follows.
    struct walk_state
    {
        irr::u32 k, last, v_count, k_stride, w_stride, steady;
        bool forward;
        const irr::u8* run;
        irr::f64 u_origin, size, slope, a_u, margin, inverse_du, w0, reach;
    };
    bool walk_begin(const ray_query& q, walk_state& w) const;
    template <class Visit>
    bool walk_column(ray_query& q, walk_state& w, Visit&& visit) const;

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
    // Per cell and way along an axis (+x, -x, +z, -z): how many cells in a
    // row from the next one on that way are empty in this cell's row and
    // the two beside it (clamped to the grid), at most 255. A nearly
    // axis-aligned ray, whose rows drift by less than one over that many
    // cells, strides over them at once.
    const std::vector<irr::u8>& empty_run(int way) const { return runs_[way]; }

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
    // classify past its first look: the segment's ends are not both clearly
    // on one side of the plane (start_side, along: normal . (start - A) and
    // normal . (end - start)).
    struct hit_search;
    verdict classify_crossing(const ray_query& q, irr::u32 triangle, irr::f64 start_side,
                              irr::f64 along) const;
    static cast_triangle cast_of(const irr::core::triangle3df& triangle);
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
    std::vector<irr::u8> runs_[4];
    frame placement_;
};

inline bool Cgrid_triangle_index::walk_begin(const ray_query& q, walk_state& w) const
{
    const grid_cells& cells = cells_;
    if (!cells.columns)
        return false;
    // Walk the cells column by column along the axis on which the shadow is
    // longer (u), from the ray's start, taking in each column every cell (v)
    // that the shadow grown by margin touches: one to three cells a column.
    // Every triangle is handed to visit once; the walk ends before the first
    // column that lies wholly beyond q.stop (a fraction of the segment), which
    // visit may lower.
    const irr::f64* a = q.a;
    const irr::f64* b = q.b;
    const irr::f64 margin = q.margin;
    const bool along_x = std::fabs(b[0] - a[0]) >= std::fabs(b[2] - a[2]);
    const int u = along_x ? 0 : 2, v = along_x ? 2 : 0;
    w.u_origin = along_x ? cells.origin_x : cells.origin_z;
    const irr::f64 v_origin = along_x ? cells.origin_z : cells.origin_x;
    const irr::u32 u_count = along_x ? cells.columns : cells.rows;
    w.v_count = along_x ? cells.rows : cells.columns;
    w.size = cells.cell_size;

    const irr::f64 u_low = std::min(a[u], b[u]), u_high = std::max(a[u], b[u]);
    if (u_high + margin < w.u_origin || u_low - margin > w.u_origin + u_count * w.size)
        return false;
    const irr::f64 du = b[u] - a[u];
    w.slope = du != 0 ? (b[v] - a[v]) / du : 0;
    w.forward = du >= 0;
    const irr::f64 inverse = inverse_size_;
    const irr::u32 first = cell_of(u_low - margin, w.u_origin, inverse, u_count);
    const irr::u32 last = cell_of(u_high + margin, w.u_origin, inverse, u_count);
    w.k = w.forward ? first : last;
    w.last = w.forward ? last : first;
    w.k_stride = along_x ? 1 : cells.columns;
    w.w_stride = along_x ? cells.columns : 1;
    w.run = runs_[along_x ? (w.forward ? 0 : 1) : (w.forward ? 2 : 3)].data();
    // Columns over which the rows drift by less than one.
    const irr::f64 drift = std::fabs(w.slope);
    w.steady = drift * 255 < 1 ? 255u : static_cast<irr::u32>((1 - 1e-6) / drift);
    w.a_u = a[u];
    w.margin = margin;
    // Times rather than a division per column: the stop has slack far
    // beyond the rounding this changes.
    w.inverse_du = 1 / du;
    // The shadow's v in cells (from v_origin) where u meets column k's
    // low edge: w0 + k * slope. A column spans from there to the next edge,
    // grown by margin along u and along v (the part of the line beyond the
    // segment's ends that this takes in lies in the first and last columns
    // only); the rounding of this sum, some 1e-12 cells, is far inside the
    // spare below.
    w.w0 = (a[v] - v_origin + (w.u_origin - w.a_u) * w.slope) * inverse;
    w.reach = margin * inverse * (1 + drift) + 1e-6;
    return true;
}

template <class Visit>
bool Cgrid_triangle_index::walk_column(ray_query& q, walk_state& ws, Visit&& visit) const
{
    const irr::u32 k = ws.k;
    const irr::f64 w_near = ws.w0 + k * ws.slope, w_far = w_near + ws.slope;
    const irr::f64 w_low = std::min(w_near, w_far) - ws.reach, w_high = std::max(w_near, w_far) + ws.reach;
    irr::u32 step = 1;
    if (w_high >= 0 && w_low <= irr::f64(ws.v_count))
    {
        const irr::u32* const first_of_cell = cell_first_.data();
        const irr::u32* const triangles_of_cells = cell_triangles_.data();
        const irr::u8* const clear = clearance_.data();
        irr::u32* const stamps = q.seen;
        const irr::u32 stamp = q.stamp;
        const irr::u32 v_last = cell_of(w_high, 0, 1, ws.v_count);
        irr::u32 clear_here = 255, run_here = 255;
        for (irr::u32 w = cell_of(w_low, 0, 1, ws.v_count); w <= v_last; ++w)
        {
            const irr::u32 cell = w * ws.w_stride + k * ws.k_stride;
            clear_here = std::min<irr::u32>(clear_here, clear[cell]);
            run_here = std::min<irr::u32>(run_here, ws.run[cell]);
            const irr::u32 end = first_of_cell[cell + 1];
            for (irr::u32 j = first_of_cell[cell]; j < end; ++j)
            {
                const irr::u32 i = triangles_of_cells[j];
                if (stamps[i] == stamp)
                    continue;
                stamps[i] = stamp;
                visit(i);
            }
        }
        // Empty space: the column j further on spans rows at most j away
        // from these (|slope| <= 1), or j + 1 with rounding, so its cells
        // lie within j + 1 cells of one here. When every cell here is
        // that clear of triangles, such columns need no visit.
        if (clear_here >= 3)
            step = clear_here - 1;
        // Empty rows ahead: the next columns' rows lie within one of
        // these for as long as the drift stays under a row.
        step = std::max(step, 1 + std::min(run_here, ws.steady));
    }
    if (k == ws.last)
        return false;
    step = std::min(step, ws.forward ? ws.last - k : k - ws.last);
    ws.k = ws.forward ? k + step : k - step;
    // A triangle filed only in the columns from here on is hit, if at
    // all, where the segment's u is past this column's near edge.
    const irr::f64 near_edge = ws.forward ? ws.u_origin + ws.k * ws.size - ws.margin
                                          : ws.u_origin + (ws.k + 1) * ws.size + ws.margin;
    return !((near_edge - ws.a_u) * ws.inverse_du > q.stop);
}

template <class Visit>
void Cgrid_triangle_index::walk(ray_query& q, Visit&& visit) const
{
    walk_state w;
    if (!walk_begin(q, w))
        return;
    while (walk_column(q, w, visit))
    {
    }
}

#endif
