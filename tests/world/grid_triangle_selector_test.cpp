// The grid selector against the engine's plain selector: through the
// engine's collision manager and through CGridCollisionManager (which asks
// the grid selector's nearest_hit) the same hit node, point and triangle bit
// for bit, and
// per query the plain selector's list, in the same order, minus only
// triangles that the engine's ray test cannot hit or hits beyond the nearest. On the real track (and every
// track archive in build/tracks/) and on small meshes built here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "design/Ctrack_design.h"
#include "sim/Clidar_animator.h"
#include "tests/support/headless_app.h"
#include "tests/support/null_engine.h"
#include "world/CGridCollisionManager.h"
#include "world/CGridTriangleSelector.h"
#include "world/track_layout.h"

using namespace irr;
using core::line3df;
using core::triangle3df;
using core::vector3df;

namespace
{
std::string text(const vector3df& v)
{
    std::ostringstream out;
    // Nine significant digits are enough to bring a 32-bit float back exactly, so a ray printed in
    // a failure can be typed in again and gives the same bits.
    out.precision(9);
    out << "(" << v.X << ", " << v.Y << ", " << v.Z << ")";
    return out.str();
}

std::string text(const line3df& ray)
{
    return text(ray.start) + " -> " + text(ray.end);
}

// Compares raw bytes, which is stricter than comparing values: 0 and -0 differ here, while two
// NaNs with the same bits are equal. The NaN case matters for triangles with a non-finite corner,
// which would not even equal themselves under ==. T must have no padding; vector3df and
// triangle3df are plain runs of f32.
template <class T>
bool same_bits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The collision manager's per-triangle rule (getCollisionPoint): the squared
// distance from ray.start at which this triangle counts as hit, or -1.
f32 engine_hit(const triangle3df& t, const line3df& ray)
{
    // First a cheap box test: the triangle is out when all three corners lie strictly on one side
    // of the ray's box. Touching is not out. For a ray from x = 0 to x = 10, corners at 11, 12 and
    // 13 are rejected, but corners at 10, 12 and 13 go on to the next test.
    const f32 min_x = core::min_(ray.start.X, ray.end.X), max_x = core::max_(ray.start.X, ray.end.X);
    const f32 min_y = core::min_(ray.start.Y, ray.end.Y), max_y = core::max_(ray.start.Y, ray.end.Y);
    const f32 min_z = core::min_(ray.start.Z, ray.end.Z), max_z = core::max_(ray.start.Z, ray.end.Z);
    if ((min_x > t.pointA.X && min_x > t.pointB.X && min_x > t.pointC.X) ||
        (max_x < t.pointA.X && max_x < t.pointB.X && max_x < t.pointC.X) ||
        (min_y > t.pointA.Y && min_y > t.pointB.Y && min_y > t.pointC.Y) ||
        (max_y < t.pointA.Y && max_y < t.pointB.Y && max_y < t.pointC.Y) ||
        (min_z > t.pointA.Z && min_z > t.pointB.Z && min_z > t.pointC.Z) ||
        (max_z < t.pointA.Z && max_z < t.pointB.Z && max_z < t.pointC.Z))
        return -1;
    vector3df point;
    // This intersects the endless line through the ray, not the piece between start and end, so
    // the distance test below is still needed to cut it to length.
    if (!t.getIntersectionWithLine(ray.start, ray.getVector().normalize(), point))
        return -1;
    // Both ends must be nearer to the point than the ray is long, compared as squares. With a ray
    // 10 long, a point 4 along has 16 and 36 against 100 and counts as 16. A point 3 before the
    // start has 9 but 169 to the end, so it gives -1. The comparison is strict: a point exactly on
    // the end has 100 < 100 and does not count, and a ray of zero length hits nothing.
    const f32 length = ray.getLengthSQ();
    const f32 distance = point.getDistanceFromSQ(ray.start);
    return distance < length && point.getDistanceFromSQ(ray.end) < length ? distance : -1;
}

// The grid selector's answer to ray is the plain selector's, order kept,
// with only triangles left out that the engine cannot hit, or hits farther
// than the nearest hit in the plain selector's list.
::testing::AssertionResult hands_out_every_triangle_that_counts(const scene::ITriangleSelector& plain,
                                                                const scene::ITriangleSelector& grid,
                                                                const line3df& ray)
{
    const s32 size = plain.getTriangleCount();
    if (grid.getTriangleCount() != size)
        return ::testing::AssertionFailure() << "triangle counts differ";
    // The spare element keeps data() pointing at real storage for a selector without triangles.
    // The size passed to the selectors is still the true count.
    std::vector<triangle3df> all(size + 1), some(size + 1);
    s32 all_count = -1, some_count = -1;
    plain.getTriangles(all.data(), size, all_count, ray);
    grid.getTriangles(some.data(), size, some_count, ray);
    std::vector<f32> hit(all_count);
    // Stays at FLT_MAX when the ray hits nothing. No triangle has a hit distance then, so the grid
    // selector may leave out as many as it likes.
    f32 nearest = FLT_MAX;
    for (s32 i = 0; i < all_count; ++i)
    {
        hit[i] = engine_hit(all[i], ray);
        if (hit[i] >= 0)
            nearest = std::min(nearest, hit[i]);
    }
    // j is the next triangle of the grid's list still to be matched, and since order must be kept
    // one pass over the plain list is enough. With A B C D against A C, A matches, B is skipped
    // and checked, C matches, D is skipped and checked, and j ends at 2.
    s32 j = 0;
    for (s32 i = 0; i < all_count; ++i)
    {
        if (j < some_count && same_bits(all[i], some[j]))
        {
            ++j;
            continue;
        }
        // As nearest is the minimum over the list, this catches exactly the triangles at the
        // nearest distance. Ties count too: of two triangles hit equally near, neither may be
        // missing, because the manager's choice between them depends on seeing both in order.
        if (hit[i] >= 0 && hit[i] <= nearest)
            return ::testing::AssertionFailure()
                   << "left out hittable triangle " << i << " " << text(all[i].pointA) << text(all[i].pointB)
                   << text(all[i].pointC) << " for ray " << text(ray);
    }
    // Anything left unmatched is a triangle the plain list lacks, one listed too often, or one out
    // of order.
    if (j != some_count)
        return ::testing::AssertionFailure() << "triangle " << j << " of " << some_count
                                             << " is not in the plain selector's order, ray " << text(ray);
    return ::testing::AssertionSuccess();
}

// What one cast gives back. Point and triangle start at zero so that after a miss, values a
// manager did not write still compare equal between two casts.
struct cast_result
{
    scene::ISceneNode* node = nullptr;
    vector3df point{0, 0, 0};
    triangle3df triangle{vector3df(0, 0, 0), vector3df(0, 0, 0), vector3df(0, 0, 0)};
};

// Scene nodes each with a plain and a grid selector, swapped in and out.
class Cselector_pairs
{
public:
    // The second manager is built round the engine's own one for the same scene, so both search
    // the same nodes and differ only in how they ask the selectors.
    explicit Cselector_pairs(scene::ISceneManager* smgr)
        : smgr(smgr), fast(new CGridCollisionManager(smgr, smgr->getSceneCollisionManager()))
    {
    }

    void add(scene::IMeshSceneNode* node, f64 cell_size = 0)
    {
        // Both selectors come from the same mesh and node, which is what makes their lists
        // comparable triangle by triangle. The node itself is not touched here; cast() puts a
        // selector on it.
        entry e;
        e.node = node;
        e.plain.reset(smgr->createTriangleSelector(node->getMesh(), node));
        e.grid.reset(new CGridTriangleSelector(smgr, node->getMesh(), node, cell_size));
        entries.push_back(std::move(e));
    }

    // Through the engine's collision manager, or through ours when fast.
    cast_result cast(const line3df& ray, s32 mask, bool grid, bool through_fast = false)
    {
        // All nodes are switched, not just the one expected to be hit, so that one cast never
        // mixes the two kinds among the pairs. The nodes keep what was set last, so a test that
        // wants a node's own selector must read it before the first cast.
        for (entry& e : entries)
            e.node->setTriangleSelector(grid ? e.grid.get() : e.plain.get());
        scene::ISceneCollisionManager* manager = through_fast ? fast.get() : smgr->getSceneCollisionManager();
        cast_result r;
        // The search starts at the scene's root as no node is given. A mask of 0 lets nodes of any
        // id take part; another value admits only nodes whose id shares a bit with it.
        r.node =
            manager->getSceneNodeAndCollisionPointFromRay(ray, r.point, r.triangle, mask, nullptr, false);
        return r;
    }

    // Both selectors through the engine's collision manager and through
    // CGridCollisionManager, and each selector's list.
    ::testing::AssertionResult same_answer(const line3df& ray, s32 mask = 0)
    {
        // The plain selector through the engine's manager is the reference for the three other
        // ways. The last of those uses plain selectors, so the nodes carry plain ones when this
        // method returns.
        const cast_result p = cast(ray, mask, false);
        const struct
        {
            const char* way;
            cast_result r;
        } others[] = {{"grid", cast(ray, mask, true)},
                      {"grid through CGridCollisionManager", cast(ray, mask, true, true)},
                      {"plain through CGridCollisionManager", cast(ray, mask, false, true)}};
        for (const auto& o : others)
        {
            const cast_result& g = o.r;
            // Nodes are compared by identity, and point and triangle by their bits, so a hit on an
            // equally near neighbour triangle counts as a difference even though the point is the
            // same.
            if (p.node != g.node || !same_bits(p.point, g.point) || !same_bits(p.triangle, g.triangle))
                return ::testing::AssertionFailure()
                       << "ray " << text(ray) << " mask " << mask << ": plain hits "
                       << (p.node ? p.node->getID() : -1) << " at " << text(p.point) << ", " << o.way
                       << " hits " << (g.node ? g.node->getID() : -1) << " at " << text(g.point);
        }
        // Equal casts alone could hide a list that lost a triangle behind the winner's node. The
        // lists are therefore checked for each pair, whatever the mask and whichever node was hit.
        for (entry& e : entries)
        {
            ::testing::AssertionResult listed = hands_out_every_triangle_that_counts(*e.plain, *e.grid, ray);
            if (!listed)
                return listed;
        }
        ++casts;
        // Counted only once all comparisons have passed, and by the reference cast. Tests read it
        // afterwards to make sure that agreement did not come from misses alone.
        if (p.node)
            ++hits;
        return ::testing::AssertionSuccess();
    }

    struct entry
    {
        // A plain pointer: the scene keeps the node alive. After node->remove() the pair must not
        // be cast against again.
        scene::IMeshSceneNode* node;
        ref<scene::ITriangleSelector> plain;
        ref<CGridTriangleSelector> grid;
    };
    scene::ISceneManager* smgr;
    ref<CGridCollisionManager> fast;
    std::vector<entry> entries;
    int casts = 0;
    int hits = 0;
};

// Rays of every kind around a scene's box: lidar-like, any direction,
// aimed at corners and edges, along edges, vertical, of zero length.
class Cray_maker
{
public:
    // The seed fixes the sequence of the generator, so a run can be repeated with the same
    // standard library. The distributions may turn the same sequence into other rays elsewhere,
    // which is why failures print the ray itself.
    Cray_maker(const core::aabbox3df& box, std::vector<triangle3df> triangles, u32 seed)
        : box(box), triangles(std::move(triangles)), random(seed)
    {
    }

    f32 uniform(f32 low, f32 high) { return std::uniform_real_distribution<f32>(low, high)(random); }

    vector3df point_near_box()
    {
        // A tenth of the size plus 50 on each side, so starts fall inside as well as outside. A
        // box from 0 to 1000 gives starts from -150 to 1150, and a flat box, with no extent on one
        // axis, still gets 50 each way.
        const vector3df grow = box.getExtent() * 0.1f + vector3df(50, 50, 50);
        return vector3df(uniform(box.MinEdge.X - grow.X, box.MaxEdge.X + grow.X),
                         uniform(box.MinEdge.Y - grow.Y, box.MaxEdge.Y + grow.Y),
                         uniform(box.MinEdge.Z - grow.Z, box.MaxEdge.Z + grow.Z));
    }

    vector3df direction()
    {
        vector3df d;
        // Draws points in a cube and keeps those inside the unit sphere, since keeping the cube's
        // corners would favour diagonal directions. Points nearer than 0.01 to the centre are
        // drawn again too, so that normalize() has a usable length.
        do
            d.set(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        while (d.getLengthSQ() > 1 || d.getLengthSQ() < 1e-4f);
        return d.normalize();
    }

    const triangle3df& some_triangle()
    {
        // The list must not be empty, as size() - 1 would wrap round to a huge index. The callers
        // in next() check this first.
        return triangles[std::uniform_int_distribution<std::size_t>(0, triangles.size() - 1)(random)];
    }

    line3df next()
    {
        const vector3df start = point_near_box();
        // The box's whole diagonal and 100 more, so that the longest free rays can run right
        // across the scene.
        const f32 span = box.getExtent().getLength() + 100;
        // Ten equally likely numbers set the mix: three in ten are lidar-like, two free, two aimed
        // at corners or edges, one along an edge, one vertical and one very short.
        switch (std::uniform_int_distribution<int>(0, 9)(random))
        {
        case 0:
        case 1:
        case 2:
        {
            // A lidar: level or tilted up to 60 degrees, 6 m long.
            const f32 yaw = uniform(0, 2 * core::PI);
            // Four in five are exactly level. The sine is then exactly 0 and the ray's box has no
            // height, which puts the comparisons along y to the test at a single value.
            const f32 pitch = uniform(0, 1) < 0.8f ? 0.f : uniform(-core::PI / 3, core::PI / 3);
            const vector3df d(std::cos(yaw) * std::cos(pitch), std::sin(pitch),
                              std::sin(yaw) * std::cos(pitch));
            return line3df(start, start + d * track_layout::beam_length);
        }
        case 3:
        case 4:
            return line3df(start, start + direction() * uniform(0, span));
        case 5:
        case 6:
        {
            // Through a corner, or a point of an edge, of a triangle.
            if (triangles.empty())
                break;
            const triangle3df& t = some_triangle();
            const vector3df corners[3] = {t.pointA, t.pointB, t.pointC};
            const int k = std::uniform_int_distribution<int>(0, 2)(random);
            // One of the corners bit for bit, or in half the cases a point on the edge to the next
            // one. The remainder wraps the third corner's edge back to the first.
            vector3df target = corners[k];
            if (uniform(0, 1) < 0.5f)
                target = corners[k] + (corners[(k + 1) % 3] - corners[k]) * uniform(0, 1);
            // A factor of 1 ends at the target, 0.5 stops halfway and 2 goes as far again beyond
            // it. About two thirds of these rays reach their target.
            return line3df(start, start + (target - start) * uniform(0.5f, 2.f));
        }
        case 7:
        {
            // Along an edge, from before it to beyond it or stopping on it.
            if (triangles.empty())
                break;
            const triangle3df& t = some_triangle();
            const vector3df edge = t.pointB - t.pointA;
            // Starts up to one edge length before pointA and ends up to two after it. On an edge
            // from x = 0 to x = 100, factors of 0.4 and 1.5 give a ray from -40 to 150; a second
            // factor below 1 stops on the edge.
            return line3df(t.pointA - edge * uniform(0, 1), t.pointA + edge * uniform(0, 2));
        }
        case 8:
        {
            // Vertical, up or down, through the box.
            const f32 y = uniform(0, 1) < 0.5f ? box.MinEdge.Y - 100 : box.MaxEdge.Y + 100;
            vector3df end(start.X, y, start.Z);
            // Some get a lean of at most a thousandth along x, so that rays which are almost but
            // not quite vertical are tried as well.
            if (uniform(0, 1) < 0.3f)
                end.X += uniform(-1e-3f, 1e-3f);
            return line3df(start, end);
        }
        default:
            break;
        }
        // Also reached by the corner and edge cases when there are no triangles. Half of these
        // rays have zero length, the others at most one unit.
        return line3df(start, uniform(0, 1) < 0.5f ? start : start + direction() * uniform(0, 1));
    }

    core::aabbox3df box;
    std::vector<triangle3df> triangles;
    std::mt19937 random;
};

std::vector<triangle3df> world_triangles(const scene::ITriangleSelector& selector)
{
    // Sized for all triangles and cut to the number written. No transform is passed, so the
    // corners come out where the node stands now; the copy does not follow a node that moves
    // later.
    std::vector<triangle3df> all(selector.getTriangleCount());
    s32 count = 0;
    selector.getTriangles(all.data(), static_cast<s32>(all.size()), count);
    all.resize(count);
    return all;
}

core::aabbox3df world_box(const scene::ISceneNode& node)
{
    // Uses the node's absolute transformation, so a node that was just placed needs
    // updateAbsolutePosition() first.
    return node.getTransformedBoundingBox();
}

// ---------------------------------------------------------------------------
// The real track.

class GridTriangleSelectorTrack : public ::testing::Test
{
protected:
    void start(const std::string& archive = std::string())
    {
        app.reset(new Cheadless_app(archive));
        ASSERT_TRUE(app->start_quietly()) << archive;
        ASSERT_TRUE(app->step_at(16));  // absolute transformations settled
        pairs.reset(new Cselector_pairs(app->app->smgr));
        // The border goes in first because TableOfRays takes entries[0] as the border. The app's
        // own selectors stay on the nodes until the first cast.
        for (scene::IMeshSceneNode* node : {app->app->border_node, app->app->lap_gate_node})
            if (node)
                pairs->add(node);
        ASSERT_FALSE(pairs->entries.empty()) << archive;
    }

    // Safe to call more than once: RandomRaysOnEveryTrack calls it between archives and the
    // framework calls it again at the end, when the pointers may already be null. The pairs go
    // before the app because they work on its scene manager and nodes.
    void TearDown() override
    {
        // The nodes get their own selectors back before ours go.
        if (pairs)
            for (auto& e : pairs->entries)
                e.node->setTriangleSelector(e.grid.get());
        pairs.reset();
        app.reset();
    }

    // Declared before pairs, so that it is destroyed after them even without TearDown().
    std::unique_ptr<Cheadless_app> app;
    std::unique_ptr<Cselector_pairs> pairs;
};

TEST_F(GridTriangleSelectorTrack, TheTrackRaysGoThroughGridSelectors)
{
    start();
    // The lidars ask the manager that answers grid selectors itself.
    EXPECT_NE(dynamic_cast<CGridCollisionManager*>(app->app->collision_manager), nullptr);
    EXPECT_EQ(app->app->lidar_front->collision_manager, app->app->collision_manager);
    for (scene::IMeshSceneNode* node : {app->app->border_node, app->app->lap_gate_node})
    {
        // No cast has run yet, so this is the selector the app itself put on the node, not one
        // from the pairs.
        auto* selector = dynamic_cast<CGridTriangleSelector*>(node->getTriangleSelector());
        ASSERT_NE(selector, nullptr);
        // Otherwise every ray would test every triangle: right, but slow.
        EXPECT_TRUE(selector->grid_serves_current_frame());
        // With a single cell the grid could not tell rays apart by place.
        EXPECT_GT(selector->grid().columns * selector->grid().rows, 1u);
    }
}

TEST_F(GridTriangleSelectorTrack, TableOfRays)
{
    start();
    const Ctrack_design design;
    const f32 x = track_layout::start_x, z = track_layout::start_z, y = 60;
    const f32 half = static_cast<f32>(design.half_width());
    const f32 height = static_cast<f32>(design.wall_height());
    const f32 thickness = static_cast<f32>(design.wall_thickness());
    const f32 range = track_layout::beam_length;
    // A ray at 45 degrees gets this much along x and along z, which keeps its length at range: for
    // 100 it is about 70.7 each way.
    const f32 diagonal = range * std::sqrt(0.5f);
    // The corridor of the long straight runs along x at z = start_z; +z is the
    // car's right going -x, and the inner wall lies on the right.
    const f32 inner = z + half, outer = z - half;
    const auto& arch = design.arch_bounds();
    const f32 arch_x = static_cast<f32>((arch.min_x + arch.max_x) / 2);
    const f32 arch_top = static_cast<f32>(arch.max_y);

    std::vector<triangle3df> border = world_triangles(*pairs->entries[0].plain);
    ASSERT_FALSE(border.empty());
    // An arbitrary but fixed triangle. Its corner is taken from the selector's own output, so the
    // rays through it and up to it aim at the very float values that are tested.
    const triangle3df& some = border[border.size() / 3];
    const vector3df corner = some.pointB;

    CGridTriangleSelector::grid_cells cells = pairs->entries[0].grid->grid();
    const f32 node_y = track_layout::border.y;  // the border node is only lifted
    // Whole-number division puts this on a line between two cells. With an origin of -1000, cells
    // of 250 and 9 columns, 9 / 2 is 4 and the line is at x = 0. Rays on such lines show whether
    // triangles on either side are still found.
    const f32 cell_x = static_cast<f32>(cells.origin_x + cells.cell_size * (cells.columns / 2));
    const f32 cell_z = static_cast<f32>(cells.origin_z + cells.cell_size * (cells.rows / 2));

    // Rows with mask 0 test the nodes of any id, the others only those that the named mask admits.
    // The ray through the corner is twice as long as the way to it, so the corner is its midpoint.
    // In the tilted arch ray 0.5 and 0.866 are the cosine and sine of 60 degrees.
    const struct
    {
        const char* what;
        line3df ray;
        s32 mask;
    } rays[] = {
        {"left lidar at the start", {{x, y, z}, {x - diagonal, y, z - diagonal}}, track_layout::walls_mask},
        {"right lidar at the start", {{x, y, z}, {x - diagonal, y, z + diagonal}}, track_layout::walls_mask},
        {"front lidar at the start", {{x, y, z}, {x - range, y, z}}, track_layout::walls_mask},
        {"across the corridor", {{x, y, z}, {x, y, z + range}}, track_layout::walls_mask},
        {"grazing the inner wall's face", {{x, y, inner}, {x - range, y, inner}}, 0},
        {"just inside the inner wall's face", {{x, y, inner - 0.01f}, {x - range, y, inner - 0.01f}}, 0},
        {"along the top of the outer wall", {{x, height, outer}, {x - range, height, outer}}, 0},
        {"through a corner of the border", {{x, y, z}, corner + (corner - vector3df(x, y, z))}, 0},
        {"ending on a corner of the border", {{x, y, z}, corner}, 0},
        {"from a corner of the border", {corner, corner + vector3df(-range, 0, 1)}, 0},
        {"starting inside the inner wall", {{x, y, inner + thickness / 2}, {x, y, inner - range}}, 0},
        {"starting inside the wall, running along it",
         {{x, y, inner + thickness / 2}, {x - range, y, inner + thickness / 2}},
         0},
        {"missing everything above the walls", {{x, 500, z}, {x - range, 500, z}}, 0},
        {"pointing away from the track", {{x, y, -20000}, {x, y, -20000 - range}}, 0},
        {"top lidar under the arch, 60 degrees up",
         {{arch_x - 200, 80, z}, {arch_x - 200 + range * 0.5f, 80 + range * 0.866f, z}},
         track_layout::arch_mask},
        {"straight up under the arch's beam",
         {{arch_x, 80, z}, {arch_x, 80 + range, z}},
         track_layout::arch_mask},
        {"straight down onto the arch", {{arch_x, arch_top + 500, z}, {arch_x, -100, z}}, 0},
        {"straight down onto the wall's top",
         {{x, 500, inner + thickness / 2}, {x, -500, inner + thickness / 2}},
         0},
        {"straight up from inside the wall",
         {{x, 50, inner + thickness / 2}, {x, 5000, inner + thickness / 2}},
         0},
        {"zero length on the wall's face", {{x, y, inner}, {x, y, inner}}, 0},
        {"zero length in the corridor", {{x, y, z}, {x, y, z}}, 0},
        {"along a column border of the grid", {{cell_x, y, cell_z - 3000}, {cell_x, y, cell_z + 3000}}, 0},
        {"along a row border of the grid", {{cell_x - 6000, y, cell_z}, {cell_x + 6000, y, cell_z}}, 0},
        {"through grid corners", {{cell_x - 2000, y, cell_z - 2000}, {cell_x + 2000, y, cell_z + 2000}}, 0},
        {"vertical on a grid corner", {{cell_x, node_y + 1000, cell_z}, {cell_x, node_y - 1000, cell_z}}, 0},
        {"across the whole track and beyond", {{-50000, y, -3000}, {50000, y, -3100}}, 0},
    };
    for (const auto& r : rays)
        EXPECT_TRUE(pairs->same_answer(r.ray, r.mask)) << r.what;
    // The table must exercise hits, not only misses.
    EXPECT_GT(pairs->hits, 10);
}

// Tens of thousands of seeded rays on every track archive: the generated
// track and the ones in build/tracks/.
TEST_F(GridTriangleSelectorTrack, RandomRaysOnEveryTrack)
{
    std::vector<std::string> archives{built_archive()};
    const std::filesystem::path tracks = std::filesystem::path(REDEZE_BUILD_DIR) / "tracks";
    std::error_code error;
    // The form with an error code yields an empty range instead of throwing when the folder does
    // not exist; the test then runs on the generated track alone.
    for (const auto& entry : std::filesystem::directory_iterator(tracks, error))
        if (entry.path().extension() == ".pk3")
            archives.push_back(entry.path().string());

    for (const std::string& archive : archives)
    {
        SCOPED_TRACE(archive);
        // Ends the previous app before start() makes the next one. Without it app.reset(new ...)
        // would construct the new app while the old one and its pairs still exist. On the first
        // round there is nothing to end.
        TearDown();
        start(archive);
        core::aabbox3df box = world_box(*pairs->entries[0].node);
        std::vector<triangle3df> triangles;
        for (auto& e : pairs->entries)
        {
            // The rays are spread over the boxes of all paired nodes together, and aimed at
            // triangles from each of them.
            box.addInternalBox(world_box(*e.node));
            const std::vector<triangle3df> some = world_triangles(*e.plain);
            triangles.insert(triangles.end(), some.begin(), some.end());
        }
        Cray_maker maker(box, triangles, 20240611);
        const s32 masks[] = {0, track_layout::walls_mask, track_layout::arch_mask};
        int failures = 0;
        // The masks take turns, so a full run gives each of the three 10000 rays. Ten failures end
        // the archive early to keep the output readable.
        for (int i = 0; i < 30000 && failures < 10; ++i)
        {
            const ::testing::AssertionResult same = pairs->same_answer(maker.next(), masks[i % 3]);
            EXPECT_TRUE(same);
            failures += !same;
        }
        // start() made new pairs, so the count is for this archive only. At least about one ray in
        // ten has to hit.
        EXPECT_GT(pairs->hits, 3000) << "the rays must hit often";
    }
}

// ---------------------------------------------------------------------------
// Small meshes on the null device.

struct mesh_triangle
{
    vector3df a, b, c;
};

// Builds a mesh with one buffer per inner list, keeping the order given. Triangles share no
// vertices, so the indices simply count up, and 16-bit indices limit a buffer to 65536 vertices,
// or 21845 triangles.
ref<scene::SMesh> make_mesh(const std::vector<std::vector<mesh_triangle>>& buffers)
{
    ref<scene::SMesh> mesh(new scene::SMesh());
    for (const auto& triangles : buffers)
    {
        scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
        for (const mesh_triangle& t : triangles)
            for (const vector3df& p : {t.a, t.b, t.c})
            {
                buffer->Indices.push_back(static_cast<u16>(buffer->Vertices.size()));
                buffer->Vertices.push_back(video::S3DVertex(p, vector3df(0, 1, 0), video::SColor(0), {0, 0}));
            }
        buffer->recalculateBoundingBox();
        mesh->addMeshBuffer(buffer);
        // The mesh took its own reference in addMeshBuffer(), so this gives up ours and leaves the
        // mesh as the only owner.
        buffer->drop();
    }
    // Must follow the buffers' own boxes, as the mesh's box is joined from them. The collision
    // manager tests that box before it asks a selector, so a wrong one would hide hits.
    mesh->recalculateBoundingBox();
    return mesh;
}

// A box of walls, a fan round one corner, the same triangle twice, two
// overlapping triangles in one plane, a sliver and a degenerate triangle, in
// two mesh buffers.
ref<scene::SMesh> small_scene()
{
    std::vector<mesh_triangle> walls, extras;
    const f32 w = 1000, h = 120;
    const vector3df corners[4] = {{0, 0, 0}, {w, 0, 0}, {w, 0, 600}, {0, 0, 600}};
    // Each side of the floor plan becomes two triangles, 8 in all. The remainder closes the ring
    // from the last corner to the first.
    for (int k = 0; k < 4; ++k)
    {
        const vector3df p = corners[k], q = corners[(k + 1) % 4];
        walls.push_back({p, q, q + vector3df(0, h, 0)});
        walls.push_back({p, q + vector3df(0, h, 0), p + vector3df(0, h, 0)});
    }
    // Eight slices of 45 degrees rise from the hub on the floor to a rim 80 high and 200 away.
    // They all meet at the hub and neighbours share an edge, so rays there can hit several
    // triangles at the same distance.
    const vector3df hub(500, 0, 300);
    for (int k = 0; k < 8; ++k)
    {
        const f32 a0 = k * core::PI / 4, a1 = (k + 1) * core::PI / 4;
        extras.push_back({hub, hub + vector3df(std::cos(a0) * 200, 80, std::sin(a0) * 200),
                          hub + vector3df(std::cos(a1) * 200, 80, std::sin(a1) * 200)});
    }
    // Added twice, so both copies are hit at the same distance and both have to be listed.
    const mesh_triangle twice{{200, 0, 100}, {300, 0, 100}, {250, 100, 100}};
    extras.push_back(twice);
    extras.push_back(twice);
    // This and the next one lie in the plane z = 450 and overlap; along the floor they share x =
    // 650 to 800. A ray through the common part meets two different triangles equally near, and
    // the order of the list decides the reported one.
    extras.push_back({{600, 0, 450}, {800, 0, 450}, {700, 100, 450}});
    extras.push_back({{650, 0, 450}, {850, 0, 450}, {750, 100, 450}});
    extras.push_back({{100, 10, 500}, {900, 10, 500.001f}, {500, 10.0001f, 500}});  // sliver
    extras.push_back({{100, 20, 200}, {200, 20, 200}, {300, 20, 200}});             // no area
    return make_mesh({walls, extras});
}

class GridTriangleSelectorSmall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device.reset(quiet_null_device());
        ASSERT_TRUE(device);
        smgr = device->getSceneManager();
        mesh = small_scene();
    }

    scene::IMeshSceneNode* add_node(const vector3df& position, const vector3df& rotation,
                                    const vector3df& scale)
    {
        scene::IMeshSceneNode* node =
            smgr->addMeshSceneNode(mesh.get(), nullptr, 1, position, rotation, scale);
        // No frame is drawn in these tests, so nothing else would bring the absolute
        // transformation up to date before the selectors read it.
        node->updateAbsolutePosition();
        return node;
    }

    int random_rays(Cselector_pairs& pairs, scene::ISceneNode& node, u32 seed, int count)
    {
        node.updateAbsolutePosition();
        // Takes the triangles of the pair added last, so node must be the one that pair was made
        // for. Box and triangles are read after the update above and describe where the node
        // stands now.
        Cray_maker maker(world_box(node), world_triangles(*pairs.entries.back().plain), seed);
        int failures = 0;
        for (int i = 0; i < count && failures < 10; ++i)
        {
            const ::testing::AssertionResult same = pairs.same_answer(maker.next());
            EXPECT_TRUE(same);
            failures += !same;
        }
        return failures;
    }

    // Declared first so that it is destroyed last, after the mesh. smgr is a plain pointer into it
    // and is valid only as long as the device.
    ref<IrrlichtDevice> device;
    scene::ISceneManager* smgr = nullptr;
    ref<scene::SMesh> mesh;
};

TEST_F(GridTriangleSelectorSmall, SliversAndFlatTrianglesGoToEveryRay)
{
    scene::IMeshSceneNode* node = add_node({0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    CGridTriangleSelector selector(smgr, mesh.get(), node);
    // 8 wall triangles, 8 slices of the fan and 6 extras: the doubled one, the two overlapping
    // ones, the sliver and the one without area.
    EXPECT_EQ(selector.getTriangleCount(), 8 + 8 + 6);
    // The sliver and the triangle without area, which the selector keeps apart from the cells.
    EXPECT_EQ(selector.everywhere_count(), 2u);
    EXPECT_TRUE(selector.grid_serves_current_frame());
}

TEST_F(GridTriangleSelectorSmall, RandomRaysUnderEachKindOfPlacement)
{
    // grid says whether the selector should serve the placement from its cells. Unequal scale
    // factors are the one case here where it should not, and the answers must be the same even
    // then. Far from the origin precision is the point: near 1e6 neighbouring floats are 0.0625
    // apart, so the corners' x and z are rounded to sixteenths.
    const struct
    {
        const char* what;
        vector3df position, rotation, scale;
        bool grid;
    } placements[] = {
        {"at the origin", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, true},
        {"moved", {2600, 20, -4410}, {0, 0, 0}, {1, 1, 1}, true},
        {"turned about y", {100, 0, 50}, {0, 90, 0}, {1, 1, 1}, true},
        {"turned about every axis", {-300, 40, 700}, {10, 33, -70}, {1, 1, 1}, true},
        {"scaled up", {0, 0, 0}, {0, 30, 0}, {2.5f, 2.5f, 2.5f}, true},
        {"scaled down", {0, 0, 0}, {0, 0, 0}, {0.01f, 0.01f, 0.01f}, true},
        {"stretched (no grid)", {0, 0, 0}, {0, 20, 0}, {1, 3, 0.5f}, false},
        {"far from the origin", {1e6f, 0, -1e6f}, {0, 0, 0}, {1, 1, 1}, true},
    };
    u32 seed = 1;
    for (const auto& p : placements)
    {
        SCOPED_TRACE(p.what);
        scene::IMeshSceneNode* node = add_node(p.position, p.rotation, p.scale);
        Cselector_pairs pairs(smgr);
        pairs.add(node);
        EXPECT_EQ(pairs.entries[0].grid->grid_serves_current_frame(), p.grid);
        // Each placement gets its own seed and so its own rays.
        random_rays(pairs, *node, seed++, 4000);
        EXPECT_GT(pairs.hits, 400);
        // Takes the node out of the scene so that it cannot be hit in the next placement's casts,
        // which search all nodes. The pairs are not used after this.
        node->remove();
    }
}

TEST_F(GridTriangleSelectorSmall, FollowsTheNodeWhenItMoves)
{
    scene::IMeshSceneNode* node = add_node({0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    Cselector_pairs pairs(smgr);
    pairs.add(node);
    // Runs along z at x = 500 and y = 60, below the walls' top at 120, so at first it meets the
    // wall at z = 0.
    const line3df ray({500, 60, -500}, {500, 60, 1500});
    ASSERT_TRUE(pairs.same_answer(ray));
    const cast_result before = pairs.cast(ray, 0, true);
    ASSERT_TRUE(before.node);

    node->setPosition({0, 0, 250});
    node->setRotation({0, 15, 0});
    // The setters change only the relative placement; this carries it over to the absolute
    // transformation. The selectors are not built again, so they have to follow the node by
    // themselves.
    node->updateAbsolutePosition();
    EXPECT_TRUE(pairs.same_answer(ray));
    // Agreement alone would also hold if both selectors still answered for the old place. A
    // changed hit point shows that the move arrived.
    EXPECT_NE(pairs.cast(ray, 0, true).point.Z, before.point.Z);
    random_rays(pairs, *node, 99, 2000);
}

TEST_F(GridTriangleSelectorSmall, TheOtherMembersAnswerAsThePlainSelector)
{
    scene::IMeshSceneNode* node = add_node({10, 20, 30}, {0, 45, 0}, {1, 1, 1});
    ref<scene::ITriangleSelector> plain(smgr->createTriangleSelector(mesh.get(), node));
    CGridTriangleSelector grid(smgr, mesh.get(), node);
    const s32 n = plain->getTriangleCount();
    ASSERT_EQ(grid.getTriangleCount(), n);

    core::matrix4 transform;
    // Unequal factors and a shift, so a transform that was left out or applied in the wrong order
    // shows up in the corners.
    transform.setScale(vector3df(0.5f, 2, 1));
    transform.setTranslation(vector3df(1, 2, 3));
    std::vector<triangle3df> a(n), b(n);
    s32 ca = -1, cb = -1;
    const core::matrix4* const transforms[] = {nullptr, &transform};
    for (const core::matrix4* t : transforms)
    {
        plain->getTriangles(a.data(), n, ca, t);
        grid.getTriangles(b.data(), n, cb, t);
        ASSERT_EQ(ca, cb);
        // Compares the whole lists as bytes, order included. Queries without a ray give the grid
        // selector no reason to leave anything out.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(triangle3df) * ca), 0);

        const core::aabbox3df box(vector3df(100, 0, 100), vector3df(400, 50, 400));
        plain->getTriangles(a.data(), n, ca, box, t);
        grid.getTriangles(b.data(), n, cb, box, t);
        ASSERT_EQ(ca, cb);
        EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(triangle3df) * ca), 0);

        // With a caller's transform the ray query lists what the plain one lists.
        const line3df ray({0, 50, 0}, {900, 50, 500});
        plain->getTriangles(a.data(), n, ca, ray, t);
        grid.getTriangles(b.data(), n, cb, ray, t);
        // Without a transform the grid may list fewer triangles than the plain selector, so the
        // weaker check has to do in that case.
        if (t)
        {
            ASSERT_EQ(ca, cb);
            EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(triangle3df) * ca), 0);
        }
        else
            EXPECT_TRUE(hands_out_every_triangle_that_counts(*plain, grid, ray));
    }
    EXPECT_EQ(grid.getSceneNodeForTriangle(0), plain->getSceneNodeForTriangle(0));
    EXPECT_EQ(grid.getSelectorCount(), 1u);
    EXPECT_EQ(grid.getSelector(0), &grid);
    EXPECT_EQ(grid.getSelector(1), nullptr);

    // A short array gets at most its size (the ray has a hit, so one
    // triangle at least is listed, more or fewer by the grid's cells); none
    // for no room.
    s32 count = -1;
    grid.getTriangles(b.data(), 1, count, line3df({-100, 60, 300}, {1100, 60, 300}));
    EXPECT_EQ(count, 1);
    grid.getTriangles(b.data(), 0, count, line3df({-100, 60, 300}, {1100, 60, 300}));
    EXPECT_EQ(count, 0);
}

// The engine's inside test tolerates points just beyond an edge's line seen
// from the edge's first corner; past a sharp corner far from that one, a hit
// lands outside the triangle's box, here across a cell border from it.
TEST_F(GridTriangleSelectorSmall, HitsTheEngineAcceptsBeyondACornerAreKept)
{
    // The triangle ends at x = 999.8, in the cell that stops at 1000, while the point the engine
    // accepts is at 1000.1, in the next cell. Cells filled strictly by the triangle's box would
    // miss it.
    const triangle3df thin(vector3df(0, 0, 0), vector3df(999.8f, 0, 0), vector3df(0, 2, 0));
    // A second triangle, away from the ray, stretches the mesh's box (the
    // collision manager's first test) over the point.
    ref<scene::SMesh> two = make_mesh(
        {{{thin.pointA, thin.pointB, thin.pointC}, {{1500, 0, 500}, {1600, 0, 500}, {1500, 2, 500}}}});
    scene::IMeshSceneNode* node = smgr->addMeshSceneNode(two.get(), nullptr, 1);
    node->updateAbsolutePosition();
    Cselector_pairs pairs(smgr);
    pairs.add(node, 100);  // a cell border at x = 1000

    // Crosses the triangle's plane (z = 0) at x = 1000.1, y = -0.0008.
    const line3df ray({999.f, -0.1008f, -1000}, {1001.2f, 0.0992f, 1000});
    vector3df point;
    // These three checks make sure the ray really is the special case: the inside test takes the
    // point, the point lies past the cell border, and the whole per-triangle rule counts it.
    // Otherwise the comparison below could pass without testing anything.
    ASSERT_TRUE(thin.getIntersectionWithLine(ray.start, ray.getVector().normalize(), point));
    ASSERT_GT(point.X, 1000.f);
    ASSERT_GE(engine_hit(thin, ray), 0.f) << "the engine no longer takes this point: pick another";
    EXPECT_TRUE(pairs.same_answer(ray));
    // Shows that the engine's own cast reported the hit, so the agreement above is not two misses.
    EXPECT_EQ(pairs.hits, 1);
}

TEST_F(GridTriangleSelectorSmall, NoMeshNoTriangles)
{
    CGridTriangleSelector selector(smgr, nullptr, nullptr);
    EXPECT_EQ(selector.getTriangleCount(), 0);
    triangle3df t;
    // Not a possible answer, so the 0 expected below must have been written by the call. The array
    // has room for one triangle, so lack of room is not the reason for it either.
    s32 count = -1;
    selector.getTriangles(&t, 1, count, line3df({0, 0, 0}, {1, 1, 1}));
    EXPECT_EQ(count, 0);
}

TEST_F(GridTriangleSelectorSmall, NonFiniteRaysAndCornersGetThePlainAnswer)
{
    const f32 nan = std::nanf(""), inf = INFINITY;
    ref<scene::SMesh> odd = make_mesh({{{{0, 0, 0}, {100, 0, 0}, {0, 100, 0}},
                                        {{0, 0, 50}, {nan, 0, 50}, {0, 100, 50}},
                                        {{0, 0, 80}, {100, 0, 80}, {0, 100, 80}}}});
    scene::IMeshSceneNode* node = smgr->addMeshSceneNode(odd.get(), nullptr, 1);
    node->updateAbsolutePosition();
    Cselector_pairs pairs(smgr);
    pairs.add(node);
    // The middle triangle, whose NaN corner gives it no place in the cells.
    EXPECT_EQ(pairs.entries[0].grid->everywhere_count(), 1u);
    // A finite ray, then ones with a NaN or infinite coordinate, then one that is finite but too
    // long to square: a length of 2e30 squared is 4e60, beyond the f32 limit of about 3.4e38, so
    // it becomes infinite and the distance comparisons no longer hold.
    const line3df rays[] = {
        {{10, 10, -100}, {10, 10, 200}},     {{10, 10, -100}, {nan, 10, 200}},
        {{10, 10, -100}, {inf, 10, 200}},    {{-inf, 10, -100}, {10, 10, 200}},
        {{10, 10, -1e30f}, {10, 10, 1e30f}},
    };
    for (const line3df& ray : rays)
        EXPECT_TRUE(pairs.same_answer(ray));
}
}  // namespace
