/*
 * Mounts the built sim.pk3 on an engine without display, loads its STL pieces into scene nodes and
 * checks that what the engine then holds agrees with the default Ctrack_design. SetUp runs afresh
 * before each test and fills nodes, which the tests look up by piece_index. Some tests cast rays
 * at the border and the arch, as the lidars do; others compare world bounding boxes with the
 * designed dimensions, and the last one walks the raw vertices. Nothing carries over from one test
 * to the next.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <irrlicht.h>

#include "design/Ctrack_design.h"
#include "design/Ctrack_mesh.h"
#include "tests/support/null_engine.h"
#include "world/CLargeBinarySTLMeshFileLoader.h"

using irr::f32;
using irr::s32;
using irr::u32;
using irr::core::aabbox3df;
using irr::core::line3df;
using irr::core::triangle3df;
using irr::core::vector3df;
using irr::scene::IMesh;
using irr::scene::IMeshSceneNode;
using irr::scene::ISceneNode;

namespace
{

// The track pieces as the track construction places them: file, node ID
// (1 = border, 2 = arch, seen by rays with masks 1 and 2), position (mm),
// rotation (degrees), triangle selector.
struct placement
{
    const char* file;
    s32 id;
    vector3df position;
    vector3df rotation;
    bool selector;
};
// Rows stand in the order of piece_index: SetUp builds nodes[i] from pieces[i], and the tests use
// the same enumerator for both, so a row and its enumerator must move together.
const placement pieces[] = {
    {"bordure v2.STL", 1, {0, 10, 0}, {0, 0, 0}, true},
    {"ligne noire v2.STL", 0, {425, 2.5f, -425}, {0, 0, 0}, false},
    {"ligne blanche v2.STL", 0, {475, 2.5f, -475}, {0, 0, 0}, false},
    {"arche.STL", 2, {2600, 20, -4410}, {0, 90, 0}, true},
    {"ligne.STL", 0, {8500, 2, -4510}, {0, 90, 0}, false},
    {"ligne.STL", 0, {2600, 2, -4510}, {0, 90, 0}, false},
};
enum piece_index
{
    border,
    black_line,
    white_line,
    arch,
    green_line,
    red_line,
    // Stays last: it sizes nodes and bounds the loops over pieces, so a new enumerator without a
    // matching row would make SetUp read past the table.
    piece_count
};

// The generated archive, loaded through the large-STL loader on the null
// driver, with the pieces placed as the running program places them.
class TrackArchive : public ::testing::Test
{
protected:
    // A failed ASSERT here ends SetUp and gtest then skips the test body, so the tests can use
    // nodes and collisions without checking them for null.
    void SetUp() override
    {
        device.reset(quiet_null_device(irr::ELL_WARNING));
        ASSERT_TRUE(device);
        smgr = device->getSceneManager();
        CLargeBinarySTLMeshFileLoader* loader = new CLargeBinarySTLMeshFileLoader();
        // Registered before the first getMesh. The engine asks the loaders added last first, so
        // this one gets the .STL files ahead of the built-in STL loader.
        smgr->addExternalMeshLoader(loader);
        // The scene manager holds its own reference, so the one from new is given up here.
        loader->drop();
        const std::string archive = std::string(REDEZE_BUILD_DIR) + "/sim.pk3";
        // The two flags ignore case and folder paths, so a piece is found by its bare file name.
        ASSERT_TRUE(device->getFileSystem()->addFileArchive(archive.c_str(), true, true))
            << archive << " is missing: build the sim_pk3 target";

        for (int i = 0; i < piece_count; ++i)
        {
            const placement& p = pieces[i];
            // The engine caches meshes by name, so the second request for "ligne.STL" returns the
            // mesh already loaded.
            IMesh* mesh = smgr->getMesh(p.file);
            ASSERT_TRUE(mesh) << p.file;
            nodes[i] = smgr->addMeshSceneNode(mesh, nullptr, p.id, vector3df(0, 0, 0), vector3df(0, 0, 0),
                                              vector3df(1, 1, 1), false);
            ASSERT_TRUE(nodes[i]);
            nodes[i]->setRotation(p.rotation);
            nodes[i]->setPosition(p.position);
            // No frame is drawn here, so bring the absolute transformations up to date.
            nodes[i]->updateAbsolutePosition();
            // Ray queries test only nodes that have a triangle selector; the four lines go without
            // one and can't be hit.
            if (p.selector)
            {
                irr::scene::ITriangleSelector* selector =
                    smgr->createTriangleSelector(nodes[i]->getMesh(), nodes[i]);
                nodes[i]->setTriangleSelector(selector);
                // The node keeps the selector alive from here on; without this drop the reference
                // from the create call would leak.
                selector->drop();
            }
        }
        collisions = smgr->getSceneCollisionManager();
    }

    // The nearest hit of the segment from `from` along `direction` (unit) over
    // `range` mm among nodes whose ID shares a bit with mask, or 0.
    ISceneNode* cast(const vector3df& from, const vector3df& direction, s32 mask, vector3df& hit,
                     triangle3df& triangle, f32 range = 6000) const
    {
        // Cleared so that the result of an earlier cast into the same variables can't be taken for
        // this one's.
        hit = vector3df(0, 0, 0);
        triangle = triangle3df();
        return collisions->getSceneNodeAndCollisionPointFromRay(line3df(from, from + direction * range), hit,
                                                                triangle, mask, nullptr, false);
    }

    // Owns the engine. The raw pointers below are borrowed from it and are valid only as long as
    // it lives.
    ref<irr::IrrlichtDevice> device;
    irr::scene::ISceneManager* smgr = nullptr;
    irr::scene::ISceneCollisionManager* collisions = nullptr;
    IMeshSceneNode* nodes[piece_count] = {};
    const Ctrack_design design;
};

TEST_F(TrackArchive, StartPoseLiesBetweenTheWallsAndBothSideLidarsSeeThem)
{
    const f32 wall_right = static_cast<f32>(Ctrack_design::start_z + design.half_width());  // +Z side
    const f32 wall_left = static_cast<f32>(Ctrack_design::start_z - design.half_width());
    // Equal X and Z parts of sqrt(0.5), about 0.707, give a direction of length 1, which cast
    // needs for its range to be in mm.
    const f32 diagonal = std::sqrt(0.5f);
    // From the body origin straight to either side, then from the side
    // lidars at 45 degrees (Left sits on the car's right and looks left).
    struct row
    {
        const char* name;
        vector3df from;
        vector3df direction;
        f32 wall_z;
    } const rows[] = {
        {"to the right", {8600, 25, -5000}, {0, 0, 1}, wall_right},
        {"to the left", {8600, 25, -5000}, {0, 0, -1}, wall_left},
        {"Left lidar", {8440, 35, -4950}, {-diagonal, 0, -diagonal}, wall_left},
        {"Right lidar", {8440, 35, -5050}, {-diagonal, 0, diagonal}, wall_right},
    };
    for (const row& r : rows)
    {
        vector3df hit;
        triangle3df triangle;
        EXPECT_EQ(cast(r.from, r.direction, 1, hit, triangle), nodes[border]) << r.name;
        EXPECT_NEAR(hit.Z, r.wall_z, 0.05) << r.name;
        // The beams are level, so the hit must be at the height they started from.
        EXPECT_NEAR(hit.Y, r.from.Y, 0.05) << r.name;
        // The face the beam meets is the one drawn towards the car.
        EXPECT_LT(triangle.getNormal().dotProduct(r.direction), 0) << r.name;
    }
}

// What a lidar view draws as the hit triangle: a patch of the wall around
// the beam's end, even on the long straight.
TEST_F(TrackArchive, BeamsHitSmallPatchesOfWall)
{
    const f32 diagonal = std::sqrt(0.5f);
    // Nine positions, 3000, 3700 and so on to 8600, each with one beam square to the wall and one
    // at 45 degrees.
    for (f32 x = 3000; x <= 8600; x += 700)
        for (const vector3df& direction : {vector3df(0, 0, 1), vector3df(-diagonal, 0, -diagonal)})
        {
            vector3df hit;
            triangle3df t;
            ASSERT_EQ(cast({x, 35, -5000}, direction, 1, hit, t), nodes[border]) << x;
            // The longest side is the greatest distance between any two points of a triangle. For
            // a patch of 250 by 120 mm the limit is the diagonal, about 277.3 mm.
            const f32 extent =
                std::max({t.pointA.getDistanceFrom(t.pointB), t.pointB.getDistanceFrom(t.pointC),
                          t.pointC.getDistanceFrom(t.pointA)});
            // A 250 mm patch split along its diagonal, 120 mm high.
            EXPECT_LE(extent, std::hypot(250.f, static_cast<f32>(design.wall_height())) + 0.01f) << x;
        }
}

TEST_F(TrackArchive, WallTopsFaceUpAtTheDesignedHeight)
{
    const Ctrack_design::sample s = design.at(1000);
    const f32 x = static_cast<f32>(s.position.x);
    // The middle of the wall's top on the -Z side, half a thickness beyond the corridor face. This
    // holds only while the track 1000 mm along still runs on z = start_z, since only X is taken
    // from the sample.
    const f32 z =
        static_cast<f32>(Ctrack_design::start_z - design.half_width() - design.wall_thickness() / 2);
    vector3df hit;
    triangle3df triangle;
    EXPECT_EQ(cast({x, 1000, z}, {0, -1, 0}, 1, hit, triangle), nodes[border]);
    EXPECT_NEAR(hit.Y, design.wall_height(), 0.01);
    EXPECT_GT(triangle.getNormal().Y, 0) << "seen from above";

    const aabbox3df box = nodes[border]->getTransformedBoundingBox();
    // The border node is raised by 10 mm, so a world minimum of 0 means that the mesh's own lowest
    // point is at -10.
    EXPECT_NEAR(box.MinEdge.Y, 0, 1e-3);
    EXPECT_GE(box.MaxEdge.Y, 100);
    EXPECT_GE(box.MinEdge.X, 0);
    EXPECT_GE(box.MinEdge.Z, -6000);
    EXPECT_LE(box.MaxEdge.Z, 0);
}

TEST_F(TrackArchive, CarReferencePointIsInsideTheArchBoxAcrossTheCorridor)
{
    // The world box is aligned with the axes and encloses the arch after its 90 degree turn, so it
    // also takes in the opening between the posts, where the car passes.
    const aabbox3df gate = nodes[arch]->getTransformedBoundingBox();
    EXPECT_GE(gate.MaxEdge.X - gate.MinEdge.X, 400);
    const f32 half = static_cast<f32>(design.half_width());
    for (f32 dz = -half; dz <= half; dz += 20)
        EXPECT_TRUE(gate.isPointInside({2600, 25, -5000 + dz})) << "z offset " << dz;
    // 600 mm before the arch's centre, for a car heading towards -X, and then the start position:
    // neither may count as being in the gate.
    EXPECT_FALSE(gate.isPointInside({3200, 25, -5000}));
    EXPECT_FALSE(gate.isPointInside({8600, 25, -5000}));
}

TEST_F(TrackArchive, TopLidarMeetsTheArchWhileApproachingAndSideRaysIgnoreIt)
{
    // 60 degrees above the horizontal towards -X: the ray climbs about 1.73 mm for each mm
    // forward.
    const vector3df up_forward(-0.5f, std::sqrt(3.f) / 2, 0);
    vector3df hit;
    triangle3df triangle;
    // "Top" is 90 mm behind the body origin, 61 mm above the floor.
    EXPECT_EQ(cast({2900 + 90, 61, -5000}, up_forward, 2, hit, triangle), nodes[arch]);
    // From x = 4090 the ray is about 2640 mm up when it gets to x = 2600 and passes over the arch;
    // from 2990 it is only about 740 mm up there. The 6000 mm range covers 3000 mm forward, so
    // this miss isn't due to a short ray.
    EXPECT_EQ(cast({4000 + 90, 61, -5000}, up_forward, 2, hit, triangle), nullptr);
    // Mask 1 sees the border only: straight through the arch's posts.
    const f32 post_z = static_cast<f32>(design.arch_parts()[1].bounds().min_z + 10);
    // With a range of 1000 the ray ends at x = 2500, just past the arch's centre, so border walls
    // farther on can't turn the expected miss into a hit.
    EXPECT_EQ(cast({3500, 35, post_z}, {-1, 0, 0}, 1, hit, triangle, 1000), nullptr);
    EXPECT_EQ(cast({3500, 35, post_z}, {-1, 0, 0}, 2, hit, triangle, 1000), nodes[arch]);
}

TEST_F(TrackArchive, GreenAndRedLinesCrossTheCorridor)
{
    // Pointer equality: both nodes show one mesh, so a change to it alters both lines, and only
    // their X positions differ.
    EXPECT_EQ(nodes[green_line]->getMesh(), nodes[red_line]->getMesh());
    struct row
    {
        piece_index line;
        f32 x;
    } const rows[] = {{green_line, 8500}, {red_line, 2600}};
    for (const row& r : rows)
    {
        const aabbox3df box = nodes[r.line]->getTransformedBoundingBox();
        EXPECT_NEAR((box.MinEdge.X + box.MaxEdge.X) / 2, r.x, 0.01);
        // Both Y edges have the same expected value, so the strip must be flat as well as at the
        // right height.
        EXPECT_NEAR(box.MinEdge.Y, Ctrack_design::cross_line_y, 1e-3);
        EXPECT_NEAR(box.MaxEdge.Y, Ctrack_design::cross_line_y, 1e-3);
        EXPECT_NEAR(box.MinEdge.Z, Ctrack_design::start_z - design.half_width(), 0.01);
        EXPECT_NEAR(box.MaxEdge.Z, Ctrack_design::start_z + design.half_width(), 0.01);
    }
}

TEST_F(TrackArchive, BlackAndWhiteLinesLieOnTheFloorAlongTheTrack)
{
    struct row
    {
        piece_index line;
        double offset;
    } const rows[] = {{black_line, Ctrack_design::black_line_offset},
                      {white_line, Ctrack_design::white_line_offset}};
    for (const row& r : rows)
    {
        // The designed ribbon's extent: its two edges around the loop.
        aabbox3df want;
        // A default aabbox3df already spans -1 to 1 on each axis, so the first point has to reset
        // it; otherwise the region around the origin would stay in the box.
        bool first = true;
        for (const double edge :
             {-Ctrack_design::painted_line_width / 2, Ctrack_design::painted_line_width / 2})
            for (const Ctrack_design::point& p : design.offset_line(r.offset + edge))
            {
                const vector3df v(static_cast<f32>(p.x), static_cast<f32>(Ctrack_design::painted_line_y),
                                  static_cast<f32>(p.z));
                if (first)
                    want.reset(v);
                else
                    want.addInternalPoint(v);
                first = false;
            }
        const aabbox3df got = nodes[r.line]->getTransformedBoundingBox();
        EXPECT_NEAR(got.MinEdge.X, want.MinEdge.X, 0.01) << pieces[r.line].file;
        EXPECT_NEAR(got.MaxEdge.X, want.MaxEdge.X, 0.01) << pieces[r.line].file;
        EXPECT_NEAR(got.MinEdge.Z, want.MinEdge.Z, 0.01) << pieces[r.line].file;
        EXPECT_NEAR(got.MaxEdge.Z, want.MaxEdge.Z, 0.01) << pieces[r.line].file;
        EXPECT_NEAR(got.MinEdge.Y, Ctrack_design::painted_line_y, 1e-3) << pieces[r.line].file;
        EXPECT_NEAR(got.MaxEdge.Y, Ctrack_design::painted_line_y, 1e-3) << pieces[r.line].file;
    }
}

// Planes a few millimetres apart so that the depth buffer keeps them apart
// (Ctrack_design::painted_line_y): the painted lines over the floor, the
// green and red lines over the painted lines they cross.
TEST_F(TrackArchive, LinesLieApartFromTheFloorAndFromEachOther)
{
    const f32 painted = nodes[black_line]->getTransformedBoundingBox().MinEdge.Y;
    // Exact equality, as the two painted lines must share one height for the single value in
    // painted to stand for both below.
    EXPECT_EQ(nodes[white_line]->getTransformedBoundingBox().MinEdge.Y, painted);
    EXPECT_GE(painted, 4.f);
    for (const piece_index line : {green_line, red_line})
        EXPECT_GE(nodes[line]->getTransformedBoundingBox().MinEdge.Y, painted + 2.f) << pieces[line].file;
}

TEST_F(TrackArchive, EveryPieceIsWoundToMatchItsNormalsAndLinesFaceUp)
{
    const Ctrack_mesh border_mesh = Ctrack_mesh::border(design);
    for (int i = 0; i < piece_count; ++i)
    {
        const IMesh* mesh = nodes[i]->getMesh();
        const irr::core::matrix4& to_world = nodes[i]->getAbsoluteTransformation();
        u32 triangles = 0;
        for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
        {
            const irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
            // The cast assumes buffers of standard vertices; another vertex type has a different
            // stride and would be misread.
            const irr::video::S3DVertex* v = static_cast<const irr::video::S3DVertex*>(buffer->getVertices());
            // Takes each run of three vertices as a triangle and doesn't consult the indices, so
            // it relies on the loader storing vertices unshared and in order. The count runs on
            // across buffers.
            for (u32 k = 0; k + 2 < buffer->getVertexCount(); k += 3, ++triangles)
            {
                const triangle3df t(v[k].Pos, v[k + 1].Pos, v[k + 2].Pos);
                // The normal computed from the vertex order must lie within about 8 degrees of the
                // stored one. A triangle of no area gives a zero vector, whose product is 0, and
                // fails too. ASSERT stops at the first bad triangle instead of reporting
                // thousands.
                ASSERT_GT(t.getNormal().normalize().dotProduct(v[k].Normal), 0.99f)
                    << pieces[i].file << " triangle " << triangles;
                if (pieces[i].id == 0)
                {
                    vector3df n = v[k].Normal;
                    // Only the rotation is applied: a normal is a direction, and the node's
                    // position must not shift it.
                    to_world.rotateVect(n);
                    ASSERT_GT(n.Y, 0.99f) << pieces[i].file << " triangle " << triangles;
                }
            }
        }
        if (i == border)
        {
            // Compared with a border generated directly from the design, which shows that no
            // triangle was lost or added on the way through the archive and the loader.
            EXPECT_EQ(triangles, border_mesh.triangles.size());
            EXPECT_LE(triangles, 20000u);
        }
    }
}

}  // namespace
