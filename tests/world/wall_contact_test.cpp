#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <irrlicht.h>

#include "design/Ctrack_design.h"
#include "tests/support/headless_app.h"
#include "tests/support/null_engine.h"
#include "world/Cwall_contact.h"
#include "world/wall_contact_from_engine.h"

using namespace irr;
using footprint = Cwall_contact::footprint;
using point = Cwall_contact::point;
using triangle = Cwall_contact::triangle;
using search = Cwall_contact::search;

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double speed = 7000;  // mm/s

// The car's 248 x 180 mm outline with its centre at (x, z), heading the
// direction (cos h, sin h); corners front right, front left, rear left, rear
// right, the driver's right of (dx, dz) being (dz, -dx).
footprint car_at(double x, double z, double heading)
{
    const double fx = std::cos(heading) * 124, fz = std::sin(heading) * 124;
    const double rx = std::sin(heading) * 90, rz = -std::cos(heading) * 90;
    return {point{x + fx + rx, z + fz + rz}, point{x + fx - rx, z + fz - rz}, point{x - fx - rx, z - fz - rz},
            point{x - fx + rx, z - fz + rz}};
}

// A wall as the generated mesh has it, seen from above: the top as two
// triangles and the four vertical faces, each two triangles that project
// to one segment.
std::vector<triangle> block(double x0, double z0, double x1, double z1)
{
    const point a{x0, z0}, b{x1, z0}, c{x1, z1}, d{x0, z1};
    std::vector<triangle> out = {{a, b, c}, {a, c, d}};
    for (auto [p, q] : {std::pair{a, b}, {b, c}, {c, d}, {d, a}})
    {
        out.push_back({p, q, q});
        out.push_back({p, q, p});
    }
    return out;
}

// Only the vertical faces: the footprint of a wall without a top.
std::vector<triangle> faces_only(double x0, double z0, double x1, double z1)
{
    std::vector<triangle> out = block(x0, z0, x1, z1);
    out.erase(out.begin(), out.begin() + 2);
    return out;
}

std::vector<triangle> with(std::vector<triangle> walls, const triangle& more)
{
    walls.push_back(more);
    return walls;
}

bool both_agree(const Cwall_contact& walls, const footprint& car)
{
    const bool grid = walls.touches(car);
    EXPECT_EQ(grid, walls.touches(car, search::every_triangle));
    return grid;
}

bool both_agree(const Cwall_contact& walls, const footprint& before, const footprint& after)
{
    const bool grid = walls.touches_between(before, after);
    EXPECT_EQ(grid, walls.touches_between(before, after, search::every_triangle));
    return grid;
}

struct pose_case
{
    const char* name;
    std::vector<triangle> walls;
    footprint car;
    bool touches;
};

std::vector<pose_case> pose_cases()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double q = pi / 4;
    // A corner of the car turned 45 degrees reaches 153.1 mm from its centre.
    const double corner = std::hypot(124.0, 90.0);
    return {
        {"Clear", block(1000, -500, 1020, 500), car_at(0, 0, 0), false},
        {"FrontFaceExactlyOnTheWall", block(1000, -500, 1020, 500), car_at(876, 0, 0), true},
        {"AHairShortOfTheWall", block(1000, -500, 1020, 500), car_at(875.999, 0, 0), false},
        {"SideExactlyOnTheWall", block(-500, 90, 500, 110), car_at(0, 0, 0), true},
        {"OverlapsTheWallsCorner", block(1000, 100, 1020, 600), car_at(890, 20, 0), true},
        // Boxes overlap, the turned outline passes beside the wall's corner.
        {"BoxesOverlapOutlinesDoNot", block(100, 100, 300, 300), car_at(0, 0, q), false},
        // Turned so that a corner points along +X, 153.1 mm out.
        {"TurnedCornerJustInsideAWall", block(corner - 0.001, -50, corner + 20, 50),
         car_at(0, 0, std::atan2(-90.0, 124.0)), true},
        {"TurnedCornerJustShortOfAWall", block(corner + 0.001, -50, corner + 20, 50),
         car_at(0, 0, std::atan2(-90.0, 124.0)), false},
        {"AcrossTheWall", block(1000, -500, 1020, 500), car_at(1010, 0, 0), true},
        {"AcrossTheWallTurned", block(1000, -500, 1020, 500), car_at(1010, 0, pi / 2), true},
        {"InsideAThickWall", block(0, 0, 2000, 2000), car_at(1000, 1000, 0.3), true},
        {"InsideWallFacesWithoutATop", faces_only(0, 0, 2000, 2000), car_at(1000, 1000, 0.3), false},
        {"AcrossWallFacesWithoutATop", faces_only(1000, -500, 1020, 500), car_at(1000, 0, 0), true},
        {"SegmentStickingOutOfATopWall", with(block(0, 0, 100, 20), {{100, 10}, {300, 10}, {300, 10}}),
         car_at(400, 10, 0), true},
        {"SegmentCrossingTheCar", {{{-500, 0}, {500, 0}, {500, 0}}}, car_at(0, 0, 1), true},
        {"CollinearTriangleCrossingTheCar", {{{0, -500}, {0, 500}, {0, 100}}}, car_at(0, 0, 0), true},
        // On the line of the car's side, beyond its end: no edge normal separates.
        {"SegmentInLineWithASideBeyondIt", {{{200, 90}, {400, 90}, {300, 90}}}, car_at(0, 0, 0), false},
        {"SegmentInLineWithASideTouchingIt", {{{124, 90}, {400, 90}, {300, 90}}}, car_at(0, 0, 0), true},
        {"SegmentInLineWithADiagonalSide",
         {{{200, 200}, {400, 400}, {300, 300}}},
         {point{0, 0}, point{100, 100}, point{100, 0}, point{0, -50}},
         false},
        // A car of no size: only the boxes can tell these apart.
        {"PointCarBesideAPointWall",
         {{{10, 10}, {10, 10}, {10, 10}}},
         {point{0, 0}, {0, 0}, {0, 0}, {0, 0}},
         false},
        {"SegmentCarInLineWithASegmentWall",
         {{{200, 200}, {400, 400}, {300, 300}}},
         {point{0, 0}, {100, 100}, {100, 100}, {0, 0}},
         false},
        {"PointCarOnASegmentWall",
         {{{-10, -10}, {10, 10}, {10, 10}}},
         {point{0, 0}, {0, 0}, {0, 0}, {0, 0}},
         true},
        {"PointInsideTheCar", {{{10, 10}, {10, 10}, {10, 10}}}, car_at(0, 0, 0.5), true},
        {"PointOutsideTheCar", {{{200, 10}, {200, 10}, {200, 10}}}, car_at(0, 0, 0), false},
        {"NoWalls", {}, car_at(0, 0, 0), false},
        {"CarWithANaNCorner",
         block(-1000, -1000, 1000, 1000),
         {point{nan, 0}, point{0, 0}, point{1, 0}, point{1, 1}},
         false},
        {"WallWithANaNCornerIsLeftOut", {{{nan, 0}, {-500, 500}, {500, 0}}}, car_at(0, 0, 0), false},
        {"CornersInAnyOrder",
         block(1000, -500, 1020, 500),
         {point{1010, 90}, point{886, -90}, point{1010, -90}, point{886, 90}},
         true},
    };
}

void PrintTo(const pose_case& c, std::ostream* out)
{
    *out << c.name;
}

class WallContactPose : public ::testing::TestWithParam<pose_case>
{
};

TEST_P(WallContactPose, TouchesExactlyWhenTheOutlinesMeet)
{
    const pose_case& c = GetParam();
    const Cwall_contact walls(c.walls);
    EXPECT_EQ(both_agree(walls, c.car), c.touches);
    // Standing still between two frames is the same question.
    EXPECT_EQ(both_agree(walls, c.car, c.car), c.touches);
}

INSTANTIATE_TEST_SUITE_P(Cases, WallContactPose, ::testing::ValuesIn(pose_cases()),
                         [](const ::testing::TestParamInfo<pose_case>& info) { return info.param.name; });

TEST(WallContact, LeavesOutNonFiniteTrianglesAndFacesUnderATop)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<triangle> walls = block(0, 0, 10, 10);
    walls.push_back({{inf, 0}, {0, 0}, {0, 1}});
    walls.push_back({{5, 5}, {5, 5}, {5, 5}});       // inside the top
    walls.push_back({{5, 20}, {5, 20}, {5, 20}});    // beside it
    walls.push_back({{0, 10}, {20, 10}, {10, 10}});  // along an edge of the top and past it
    EXPECT_EQ(Cwall_contact(walls).triangle_count(), 2u + 2u);
    EXPECT_EQ(Cwall_contact(faces_only(0, 0, 10, 10)).triangle_count(), 8u);
    EXPECT_EQ(Cwall_contact().triangle_count(), 0u);
}

// Straight at 7 m/s towards a 20 mm wall, every frame period from 5 to 100
// ms: the answer for each pair of frames is known exactly (the car's x
// extent sweeps [x0 - 124, x1 + 124]), and at the longer periods some pairs
// jump the wall with neither frame touching it.
TEST(WallContact, CrossingAWallBetweenTwoFramesStraight)
{
    const Cwall_contact walls(block(1000, -500, 1020, 500));
    int jumped = 0;
    for (int period = 5; period <= 100; ++period)
    {
        const double step = speed * period / 1000.0;
        bool touched = false;
        for (int k = 0; k * step < 2500; ++k)
        {
            const double x0 = k * step, x1 = (k + 1) * step;
            const bool expected = x0 - 124 <= 1020 && x1 + 124 >= 1000;
            const footprint before = car_at(x0, 0, 0), after = car_at(x1, 0, 0);
            ASSERT_EQ(both_agree(walls, before, after), expected) << period << " ms, frame " << k;
            touched = touched || expected;
            if (expected && !walls.touches(before) && !walls.touches(after))
                ++jumped;
        }
        EXPECT_TRUE(touched) << period << " ms";
    }
    EXPECT_GT(jumped, 0);
}

// The same on a gentle left-hand arc (0.5 rad/s): the pair of frames whose
// centres lie on either side of the wall always reports the contact; pairs
// clearly short of it or past it never do.
TEST(WallContact, CrossingAWallBetweenTwoFramesTurning)
{
    const Cwall_contact walls(block(1000, -2000, 1020, 2000));
    const double yaw_rate = 0.5, radius = speed / yaw_rate;
    auto pose = [&](double t)
    {
        const double h = yaw_rate * t;
        return car_at(radius * std::sin(h), radius * (1 - std::cos(h)), h);
    };
    for (int period = 5; period <= 100; ++period)
    {
        const double dt = period / 1000.0;
        int bracketing = 0;
        for (int k = 0; k * dt < 0.4; ++k)
        {
            const double t0 = k * dt, t1 = (k + 1) * dt;
            const double x0 = radius * std::sin(yaw_rate * t0), x1 = radius * std::sin(yaw_rate * t1);
            const bool touches = both_agree(walls, pose(t0), pose(t1));
            if (x0 < 1010 && x1 >= 1010)
            {
                ++bracketing;
                EXPECT_TRUE(touches) << period << " ms, frame " << k;
            }
            if (x1 + 160 < 1000 || x0 - 160 > 1020)
            {
                EXPECT_FALSE(touches) << period << " ms, frame " << k;
            }
        }
        EXPECT_EQ(bracketing, 1) << period << " ms";
    }
}

// Turning a quarter turn on the spot in one frame: the corners sweep out to
// 153 mm, further than either outline (124 mm) or their hull reaches.
TEST(WallContact, TurningOnTheSpotSweepsTheCorners)
{
    const Cwall_contact walls(block(140, -10, 160, 10));
    const footprint before = car_at(0, 0, 0), after = car_at(0, 0, pi / 2);
    EXPECT_FALSE(both_agree(walls, before));
    EXPECT_FALSE(both_agree(walls, after));
    EXPECT_TRUE(both_agree(walls, before, after));
    EXPECT_TRUE(both_agree(walls, after, before));
    // Beyond the corners' reach nothing is touched.
    const Cwall_contact far(block(160, -10, 180, 10));
    EXPECT_FALSE(both_agree(far, before, after));
}

// Driving along a wall 1 mm beside the car's side, at 100 ms frames.
TEST(WallContact, DrivingAlongsideAWallIsNoContact)
{
    const Cwall_contact walls(block(-1000, 91, 3000, 111));
    for (double x = 0; x < 2000; x += 700)
    {
        EXPECT_FALSE(both_agree(walls, car_at(x, 0, 0), car_at(x + 700, 0, 0))) << x;
        EXPECT_FALSE(both_agree(walls, car_at(x + 700, 0, 0), car_at(x, 0, 0))) << x;
    }
    EXPECT_TRUE(both_agree(walls, car_at(0, 0, 0), car_at(700, 1, 0)));
}

// Walls far apart make a grid of many cells, most of them empty; one far
// triangle must not make a grid too large to build.
TEST(WallContact, FarApartWallsAndAHugeTriangle)
{
    std::vector<triangle> walls = block(0, 0, 20, 1000);
    const std::vector<triangle> far = block(1e6, 1e6, 1e6 + 20, 1e6 + 1000);
    walls.insert(walls.end(), far.begin(), far.end());
    const Cwall_contact apart(walls);
    EXPECT_TRUE(both_agree(apart, car_at(1e6 + 10, 1e6 + 500, 0)));
    EXPECT_TRUE(both_agree(apart, car_at(10, 500, 0)));
    EXPECT_FALSE(both_agree(apart, car_at(5e5, 5e5, 0)));

    walls.push_back({{-1e8, -1e8}, {1e8, -1e8}, {0, 1e8}});
    const Cwall_contact huge(walls);
    EXPECT_TRUE(both_agree(huge, car_at(5e5, 5e5, 0)));
}

// A mesh of two buffers (16-bit indices with one triple pointing past the
// vertices, 32-bit indices) under a moved and turned node.
TEST(WallContactFromEngine, EveryBufferInWorldCoordinates)
{
    ref<IrrlichtDevice> device(quiet_null_device());
    scene::ISceneManager* smgr = device->getSceneManager();
    EXPECT_EQ(wall_contact_from_node(nullptr).triangle_count(), 0u);

    scene::SMesh* mesh = new scene::SMesh();
    scene::SMeshBuffer* narrow = new scene::SMeshBuffer();
    // A 20 x 1000 mm wall along the node's Z, standing on its floor.
    const float corners[4][3] = {{0, 0, 0}, {20, 0, 0}, {20, 120, 1000}, {0, 120, 1000}};
    for (const auto& c : corners)
        narrow->Vertices.push_back(video::S3DVertex(c[0], c[1], c[2], 0, 1, 0, video::SColor(255), 0, 0));
    for (u16 i : {0, 1, 2, 0, 2, 3, 0, 1, 9})
        narrow->Indices.push_back(i);
    mesh->addMeshBuffer(narrow);
    narrow->drop();
    scene::CDynamicMeshBuffer* wide = new scene::CDynamicMeshBuffer(video::EVT_STANDARD, video::EIT_32BIT);
    for (const auto& c : corners)
        wide->getVertexBuffer().push_back(
            video::S3DVertex(c[0] + 5000, c[1], c[2], 0, 1, 0, video::SColor(255), 0, 0));
    for (u32 i : {0u, 1u, 2u})
        wide->getIndexBuffer().push_back(i);
    mesh->addMeshBuffer(wide);
    wide->drop();
    mesh->recalculateBoundingBox();

    // Turned 90 degrees about Y: node +Z is world +X; node +X is world -Z.
    scene::IMeshSceneNode* node =
        smgr->addMeshSceneNode(mesh, nullptr, -1, core::vector3df(100, 10, 200), core::vector3df(0, 90, 0));
    mesh->drop();
    const Cwall_contact walls = wall_contact_from_node(node);
    EXPECT_EQ(walls.triangle_count(), 3u);
    // The first wall covers world x in [100, 1100], z in [180, 200].
    EXPECT_TRUE(walls.touches(car_at(600, 100 + 90, 0)));
    EXPECT_FALSE(walls.touches(car_at(600, 90 - 1, 0)));
    EXPECT_FALSE(walls.touches(car_at(600, 290 + 1, 0)));
    // The second buffer's triangle lies 5000 mm along node +X, world -Z.
    EXPECT_TRUE(walls.touches(car_at(600, 200 - 5000 - 10, 0)));
}

TEST(WallContactFromEngine, FootprintFromTheBodyTransformation)
{
    // The body as the car has it: rolled 180 degrees about Z, heading h about Y.
    for (double heading : {0.0, 30.0, -90.0})
    {
        core::matrix4 body;
        body.setRotationDegrees(core::vector3df(0, static_cast<f32>(heading), 180));
        body.setTranslation(core::vector3df(1000, 25, -2000));
        const footprint f = car_footprint(body);
        // The nose points along (-cos h, -sin h) on the floor (sim/motion_model.cpp);
        // the car's right is (sin h, -cos h) for that direction.
        const double h = heading * pi / 180;
        const footprint expected = car_at(1000, -2000, std::atan2(-std::sin(h), -std::cos(h)));
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(f[k].x, expected[k].x, 1e-3) << heading << " corner " << k;
            EXPECT_NEAR(f[k].z, expected[k].z, 1e-3) << heading << " corner " << k;
        }
    }
}

// Raw 64-bit draws mapped to [0, 1): the same on every standard library.
class uniform
{
public:
    explicit uniform(std::uint64_t seed) : engine(seed) {}
    double operator()(double lo, double hi) { return lo + (hi - lo) * ((engine() >> 11) * 0x1.0p-53); }

private:
    std::mt19937_64 engine;
};

class WallContactArchive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(headless.start_quietly());
        walls = wall_contact_from_node(headless.app->border_node);
        ASSERT_GT(walls.triangle_count(), 100u);
    }

    footprint body_at(double x, double z, double heading_degrees)
    {
        scene::ISceneNode* body = headless.app->body_node;
        body->setPosition(core::vector3df(static_cast<f32>(x), track_layout::start_y, static_cast<f32>(z)));
        body->setRotation(
            core::vector3df(0, static_cast<f32>(heading_degrees), track_layout::start_roll_degrees));
        body->updateAbsolutePosition();
        return car_footprint(body->getAbsoluteTransformation());
    }

    Cheadless_app headless;
    Cwall_contact walls;
    const Ctrack_design design;
};

TEST_F(WallContactArchive, StartPoseIsClear)
{
    scene::ISceneNode* body = headless.app->body_node;
    body->updateAbsolutePosition();
    const footprint start = car_footprint(body->getAbsoluteTransformation());
    EXPECT_FALSE(both_agree(walls, start));
    // Heading -X: the nose at x - 124, the right (+Z) side at z + 90.
    EXPECT_NEAR(start[0].x, track_layout::start_x - 124, 1e-3);
    EXPECT_NEAR(start[0].z, track_layout::start_z + 90, 1e-3);
}

TEST_F(WallContactArchive, CarAcrossEitherWallOfTheLongStraightTouches)
{
    // The walls' corridor faces are half_width from the centre line, 20 mm thick.
    const double face = design.half_width(), x = 6000, z = track_layout::start_z;
    for (double side : {1.0, -1.0})
    {
        EXPECT_TRUE(both_agree(walls, body_at(x, z + side * (face + 10), 0))) << side;
        EXPECT_TRUE(both_agree(walls, body_at(x, z + side * (face + 10), 90))) << side;
        EXPECT_TRUE(both_agree(walls, body_at(x, z + side * (face - 89), 0))) << side;
        EXPECT_FALSE(both_agree(walls, body_at(x, z + side * (face - 91), 0))) << side;
        // Through the wall from one frame to the next, 700 mm sideways.
        EXPECT_TRUE(both_agree(walls, body_at(x, z + side * (face - 300), 90),
                               body_at(x, z + side * (face + 400), 90)));
    }
}

// Seeded random poses over the whole track: the grid answers as every
// triangle does, and both agree with the track's design wherever it is
// certain (the car well inside the corridor; its centre inside a wall).
TEST_F(WallContactArchive, GridEqualsBruteForceAndTheDesign)
{
    uniform draw(20240611);
    // The outer wall's box, 500 mm wider each way.
    Ctrack_design::box box = {1e9, 0, 1e9, -1e9, 0, -1e9};
    for (const Ctrack_design::point& p : design.outer_wall())
    {
        box.min_x = std::min(box.min_x, p.x - 500);
        box.max_x = std::max(box.max_x, p.x + 500);
        box.min_z = std::min(box.min_z, p.z - 500);
        box.max_z = std::max(box.max_z, p.z + 500);
    }
    int touching = 0, clear = 0, certain = 0;
    const int poses = 20000;
    for (int n = 0; n < poses; ++n)
    {
        const double x = draw(box.min_x, box.max_x), z = draw(box.min_z, box.max_z);
        const double heading = draw(-180, 180);
        const footprint car = body_at(x, z, heading);
        const bool grid = walls.touches(car);
        ASSERT_EQ(grid, walls.touches(car, search::every_triangle)) << x << ", " << z << ", " << heading;
        (grid ? touching : clear)++;

        const double clearance = design.wall_clearance(x, z);
        const bool in_corridor = design.inside_corridor(x, z);
        if (in_corridor && clearance > 154)
        {
            ++certain;
            EXPECT_FALSE(grid) << x << ", " << z;
        }
        if (!in_corridor && clearance < design.wall_thickness() - 1)
        {
            ++certain;
            EXPECT_TRUE(grid) << x << ", " << z;
        }

        // A move of up to 700 mm and 0.4 rad, as at 100 ms frames.
        const footprint next = body_at(x + draw(-700, 700), z + draw(-700, 700), heading + draw(-23, 23));
        ASSERT_EQ(walls.touches_between(car, next), walls.touches_between(car, next, search::every_triangle))
            << x << ", " << z << ", " << heading;
    }
    EXPECT_GT(touching, poses / 20);
    EXPECT_GT(clear, poses / 20);
    EXPECT_GT(certain, poses / 20);
}
}  // namespace
