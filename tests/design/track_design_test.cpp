#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>
#include <irrlicht.h>

#include "design/Ctrack_design.h"
#include "design/Ctrack_mesh.h"
#include "tests/support/track_checks.h"

namespace
{

using point = Ctrack_design::point;
using vec3 = Ctrack_mesh::vec3;

const double pi = 3.14159265358979323846;

const Ctrack_design& track()
{
    static const Ctrack_design design;
    return design;
}

double segment_distance(const point& p, const point& a, const point& b)
{
    const double ex = b.x - a.x, ez = b.z - a.z;
    const double len2 = ex * ex + ez * ez;
    const double t = len2 > 0 ? std::clamp(((p.x - a.x) * ex + (p.z - a.z) * ez) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - a.x - t * ex, p.z - a.z - t * ez);
}

double ring_distance(const std::vector<point>& ring, const point& p)
{
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < ring.size(); ++i)
        best = std::min(best, segment_distance(p, ring[i], ring[(i + 1) % ring.size()]));
    return best;
}

vec3 sub(const vec3& a, const vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
vec3 cross(const vec3& a, const vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
vec3 unit(const vec3& v)
{
    const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / len, v.y / len, v.z / len};
}
vec3 normal_of(const Ctrack_mesh::triangle& t)
{
    return unit(cross(sub(t.b, t.a), sub(t.c, t.a)));
}
vec3 centroid(const Ctrack_mesh::triangle& t)
{
    return {(t.a.x + t.b.x + t.c.x) / 3, (t.a.y + t.b.y + t.c.y) / 3, (t.a.z + t.b.z + t.c.z) / 3};
}

bool inside(const Ctrack_design::box& b, double x, double y, double z)
{
    return b.min_x <= x && x <= b.max_x && b.min_y <= y && y <= b.max_y && b.min_z <= z && z <= b.max_z;
}

// Slab test of the segment from o along unit d, range mm long, against a box.
bool ray_hits(const Ctrack_design::box& b, const vec3& o, const vec3& d, double range)
{
    double t0 = 0, t1 = range;
    const double lo[3] = {b.min_x, b.min_y, b.min_z}, hi[3] = {b.max_x, b.max_y, b.max_z};
    const double org[3] = {o.x, o.y, o.z}, dir[3] = {d.x, d.y, d.z};
    for (int k = 0; k < 3; ++k)
    {
        if (dir[k] == 0)
        {
            if (org[k] < lo[k] || org[k] > hi[k])
                return false;
            continue;
        }
        double a = (lo[k] - org[k]) / dir[k], c = (hi[k] - org[k]) / dir[k];
        if (a > c)
            std::swap(a, c);
        t0 = std::max(t0, a);
        t1 = std::min(t1, c);
    }
    return t0 <= t1;
}

// Index of the piece that holds arc length s, and where that piece starts.
std::size_t piece_at(const Ctrack_design& design, double s, double& piece_start)
{
    piece_start = 0;
    for (std::size_t i = 0; i < design.pieces().size(); ++i)
    {
        const double len = design.pieces()[i].length_mm;
        if (s < piece_start + len)
            return i;
        piece_start += len;
    }
    return design.pieces().size();
}

TEST(TrackDesign, LoopClosesSmoothlyTurningOnceToTheRight)
{
    const Ctrack_design& d = track();
    const Ctrack_design::sample end = d.at(d.length() - 1e-9);
    EXPECT_NEAR(end.position.x, d.origin().x, 1e-6);
    EXPECT_NEAR(end.position.z, d.origin().z, 1e-6);
    EXPECT_NEAR(end.dir_x, -1, 1e-9);
    EXPECT_NEAR(end.dir_z, 0, 1e-9);

    double total_turn = 0, left_turn = 0;
    for (const Ctrack_design::piece& p : d.pieces())
    {
        EXPECT_GE(p.length_mm, 0);
        total_turn += p.turn_degrees;
        left_turn += std::min(p.turn_degrees, 0.0);
    }
    EXPECT_NEAR(total_turn, 360, 1e-9);
    // An S-bend: some of the way turns left.
    EXPECT_LT(left_turn, -20);

    // No kinks: neighbouring samples head almost the same way.
    const std::vector<Ctrack_design::sample>& s = d.samples();
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const Ctrack_design::sample& a = s[i];
        const Ctrack_design::sample& b = s[(i + 1) % s.size()];
        const double cos_turn = a.dir_x * b.dir_x + a.dir_z * b.dir_z;
        EXPECT_GT(cos_turn, std::cos((Ctrack_design::max_step_degrees + 1e-6) * pi / 180)) << "sample " << i;
    }
}

TEST(TrackDesign, EveryArcHasARadiusOfAtLeast1200Mm)
{
    EXPECT_GE(track().min_radius(), 1200);
    for (const Ctrack_design::piece& p : track().pieces())
        if (p.turn_degrees != 0)
        {
            EXPECT_NEAR(p.length_mm, p.radius_mm * std::fabs(p.turn_degrees) * pi / 180, 1e-6);
        }
}

// Wide enough that the basic autopilot, which sees the walls two frames
// late, still laps at 20 frames per second.
TEST(TrackDesign, CorridorIs900To1600MmWideEverywhere)
{
    const Ctrack_design& d = track();
    EXPECT_GE(2 * d.half_width(), 900);
    EXPECT_LE(2 * d.half_width(), 1600);
    for (const point& p : d.outer_wall())
    {
        const double width = ring_distance(d.inner_wall(), p);
        EXPECT_GE(width, 900);
        EXPECT_LE(width, 1600 + 1e-6);
    }
    for (const point& p : d.inner_wall())
    {
        const double width = ring_distance(d.outer_wall(), p);
        EXPECT_GE(width, 900);
        EXPECT_LE(width, 1600 + 1e-6);
    }
    // No other leg's wall comes closer to the centre line than its own walls.
    for (const Ctrack_design::sample& s : d.samples())
        EXPECT_NEAR(d.wall_clearance(s.position.x, s.position.z), d.half_width(), 1);
}

TEST(TrackDesign, WallLinesNeverCross)
{
    const Ctrack_design& d = track();
    const double back = d.half_width() + d.wall_thickness();
    const std::vector<std::vector<point>> rings = {d.inner_wall(), d.outer_wall(), d.offset_line(back),
                                                   d.offset_line(-back)};
    EXPECT_EQ(ring_crossings(rings), 0);
}

TEST(TrackDesign, FitsTheHallExceptPastTheFarTurn)
{
    // The hall: x in [0, 10000], z in [-6000, 0]. With the start straight at
    // x = 8600 and radii of 1500, the far turn must reach past x = 10000.
    const Ctrack_design& d = track();
    const double back = d.half_width() + d.wall_thickness();
    // The far turn: everything after the S-bend's last (left) arc.
    double far_turn_start = 0;
    for (const Ctrack_design::piece& p : d.pieces())
        far_turn_start += p.length_mm;
    for (auto p = d.pieces().rbegin(); p != d.pieces().rend() && p->turn_degrees >= 0; ++p)
        far_turn_start -= p->length_mm;
    double max_x = -1e9;
    for (const double offset : {back, -back})
    {
        const std::vector<point> line = d.offset_line(offset);
        for (std::size_t i = 0; i < line.size(); ++i)
        {
            const point& p = line[i];
            EXPECT_GE(p.x, 0);
            EXPECT_GE(p.z, -6000);
            EXPECT_LE(p.z, 0);
            max_x = std::max(max_x, p.x);
            if (p.x > 10000)
            {
                EXPECT_GT(d.progress(p.x, p.z), far_turn_start) << "only the far turn may leave the hall";
            }
        }
    }
    EXPECT_LE(max_x, 11100);
    const Ctrack_design::box arch = d.arch_bounds();
    EXPECT_GE(arch.min_z, -6000);
    EXPECT_LE(arch.max_z, 0);
}

TEST(TrackDesign, StartLiesOnALongStraightWithTheLinesAndArchAhead)
{
    const Ctrack_design& d = track();
    const Ctrack_design::projection start = d.project(Ctrack_design::start_x, Ctrack_design::start_z);
    EXPECT_NEAR(start.offset_mm, 0, 1e-6);
    EXPECT_TRUE(d.inside_corridor(Ctrack_design::start_x, Ctrack_design::start_z));

    double straight_start = 0;
    const std::size_t i = piece_at(d, start.progress_mm, straight_start);
    ASSERT_LT(i, d.pieces().size());
    const Ctrack_design::piece& straight = d.pieces()[i];
    EXPECT_EQ(straight.turn_degrees, 0);
    EXPECT_GE(straight.length_mm, 6000);
    const Ctrack_design::sample at_start = d.at(start.progress_mm);
    EXPECT_NEAR(at_start.dir_x, -1, 1e-12);

    // Green line just ahead, then the arch and the red line, on the same straight.
    double previous = start.progress_mm;
    for (const double x : {Ctrack_design::green_line_x, Ctrack_design::arch_x})
    {
        const Ctrack_design::projection p = d.project(x, Ctrack_design::start_z);
        EXPECT_NEAR(p.offset_mm, 0, 1e-6);
        EXPECT_GT(p.progress_mm, previous);
        EXPECT_LE(p.progress_mm, straight_start + straight.length_mm);
        previous = p.progress_mm;
    }
    // The whole arch box stands over the straight.
    EXPECT_LE(d.project(d.arch_bounds().min_x, Ctrack_design::start_z).progress_mm,
              straight_start + straight.length_mm);

    // After the straight the loop turns to the car's right, towards +Z.
    const Ctrack_design::piece& next = d.pieces()[i + 1];
    EXPECT_GT(next.turn_degrees, 0);
    EXPECT_GT(d.at(straight_start + straight.length_mm + next.length_mm).position.z, Ctrack_design::start_z);
}

// The checks name a fault by the piece its place lies on: a piece's start is
// that piece's, not the end of the piece before it.
TEST(TrackDesign, EachPieceHoldsItsStartAndItsMiddle)
{
    const Ctrack_design& d = track();
    double start = 0;
    for (std::size_t i = 0; i < d.pieces().size(); ++i)
    {
        EXPECT_EQ(d.piece_at(start), i) << "start of piece " << i + 1;
        EXPECT_EQ(d.piece_at(start + d.pieces()[i].length_mm / 2), i) << "middle of piece " << i + 1;
        start += d.pieces()[i].length_mm;
    }
    EXPECT_EQ(d.piece_at(start), 0u) << "the loop's end is its start";
}

TEST(TrackDesign, ArchBoxCoversTheCorridorWhereTheRedLineIs)
{
    const Ctrack_design& d = track();
    const Ctrack_design::box gate = d.arch_bounds();
    EXPECT_GE(gate.max_x - gate.min_x, 400);
    for (double z = Ctrack_design::start_z - d.half_width(); z <= Ctrack_design::start_z + d.half_width();
         z += 10)
        EXPECT_TRUE(inside(gate, Ctrack_design::arch_x, 25, z)) << "z " << z;

    // Posts stand outside the walls, the beam high above the car.
    const double wall_back = d.half_width() + d.wall_thickness();
    ASSERT_EQ(d.arch_parts().size(), 3u);
    EXPECT_LT(d.arch_parts()[0].bounds().max_z, Ctrack_design::start_z - wall_back);
    EXPECT_GT(d.arch_parts()[1].bounds().min_z, Ctrack_design::start_z + wall_back);
    EXPECT_GT(d.arch_parts()[2].min_y, 200);
}

TEST(TrackDesign, TopLidarSeesTheBeamOnlyWhileTheCarApproachesTheArch)
{
    // "Top": 90 mm behind the body origin, 61 mm above the floor, looking
    // forward (-X at the start heading) and 60 degrees up.
    const vec3 up_forward{-0.5, std::sqrt(3.0) / 2, 0};
    const auto sees_arch = [&](double car_x)
    {
        const vec3 origin{car_x + 90, 61, Ctrack_design::start_z};
        for (const Ctrack_design::oriented_box& part : track().arch_parts())
            if (ray_hits(part.bounds(), origin, up_forward, 6000))
                return true;
        return false;
    };
    struct row
    {
        double car_x;
        bool seen;
    } const rows[] = {{4000, false}, {3300, false}, {3000, true}, {2800, true}, {2600, true}, {2000, false}};
    for (const row& r : rows)
        EXPECT_EQ(sees_arch(r.car_x), r.seen) << "car at x " << r.car_x;
}

TEST(TrackDesign, BorderIsLeanAndStandsAtLeast100MmHigh)
{
    const Ctrack_mesh border = Ctrack_mesh::border(track());
    RecordProperty("border_triangles", static_cast<int>(border.triangles.size()));
    EXPECT_LE(border.triangles.size(), 20000u);
    double min_y = 1e9, max_y = -1e9;
    for (const Ctrack_mesh::triangle& t : border.triangles)
        for (const vec3& v : {t.a, t.b, t.c})
        {
            min_y = std::min(min_y, v.y);
            max_y = std::max(max_y, v.y);
        }
    EXPECT_EQ(min_y, 0);
    EXPECT_GE(max_y, 100);
}

TEST(TrackDesign, WallsComeInPatchesOfAtMost250MmSharingTheirEdges)
{
    const Ctrack_design& d = track();
    const Ctrack_mesh border = Ctrack_mesh::border(d);
    double corridor_area = 0;
    for (const Ctrack_mesh::triangle& t : border.triangles)
    {
        // Horizontal extent: at most a patch's length, or its diagonal
        // across the wall's top.
        double longest = 0;
        for (const auto& [p, q] : {std::pair{t.a, t.b}, std::pair{t.b, t.c}, std::pair{t.c, t.a}})
            longest = std::max(longest, std::hypot(p.x - q.x, p.z - q.z));
        EXPECT_LE(longest, std::hypot(Ctrack_mesh::max_wall_patch_mm, d.wall_thickness()) + 1e-9);
        const vec3 n = cross(sub(t.b, t.a), sub(t.c, t.a));
        if (std::fabs(n.y) < 1e-9 && d.wall_clearance(centroid(t).x, centroid(t).z) < 1)
            corridor_area += std::sqrt(n.x * n.x + n.z * n.z) / 2;
    }
    // The corridor faces still cover both walls' whole length, no gap, no overlap.
    double wall_length = 0;
    for (const std::vector<point>* ring : {&d.inner_wall(), &d.outer_wall()})
        for (std::size_t i = 0; i < ring->size(); ++i)
        {
            const point& a = (*ring)[i];
            const point& b = (*ring)[(i + 1) % ring->size()];
            wall_length += std::hypot(b.x - a.x, b.z - a.z);
        }
    EXPECT_NEAR(corridor_area, wall_length * d.wall_height(), 1e-3 * wall_length);
}

TEST(TrackDesign, WallFacesAreSeenFromTheCorridorAndFromAbove)
{
    const Ctrack_design& d = track();
    int corridor_faces = 0;
    for (const Ctrack_mesh::triangle& t : Ctrack_mesh::border(d).triangles)
    {
        const vec3 n = normal_of(t);
        const vec3 c = centroid(t);
        ASSERT_GT(n.y, -1e-9) << "no face looks down";
        if (n.y > 0.5)
        {
            EXPECT_NEAR(n.y, 1, 1e-9);
            continue;
        }
        const bool on_corridor_face = d.wall_clearance(c.x, c.z) < 1;
        // A step of 5 mm along the normal leaves the wall on the seen side:
        // into the corridor for its faces, away from the corridor for the back.
        const bool lands_in_corridor = d.inside_corridor(c.x + 5 * n.x, c.z + 5 * n.z);
        EXPECT_EQ(lands_in_corridor, on_corridor_face);
        corridor_faces += on_corridor_face;
    }
    EXPECT_GT(corridor_faces, 0);
}

TEST(TrackDesign, PaintedLinesLieFlatAlongTheTrackAndFaceUp)
{
    const Ctrack_design& d = track();
    struct row
    {
        double offset;
        double y;
    } const rows[] = {{Ctrack_design::black_line_offset, Ctrack_design::painted_line_y},
                      {Ctrack_design::white_line_offset, Ctrack_design::painted_line_y}};
    for (const row& r : rows)
    {
        const Ctrack_mesh line =
            Ctrack_mesh::painted_line(d, r.offset, Ctrack_design::painted_line_width, r.y);
        ASSERT_FALSE(line.triangles.empty());
        for (const Ctrack_mesh::triangle& t : line.triangles)
        {
            EXPECT_NEAR(normal_of(t).y, 1, 1e-9);
            for (const vec3& v : {t.a, t.b, t.c})
            {
                EXPECT_EQ(v.y, r.y);
                EXPECT_NEAR(std::fabs(d.lateral_offset(v.x, v.z) - r.offset),
                            Ctrack_design::painted_line_width / 2, 0.5);
            }
        }
    }
}

TEST(TrackDesign, StartAndFinishLinesSpanTheCorridor)
{
    const Ctrack_design& d = track();
    struct row
    {
        const Ctrack_design::oriented_box& strip;
        double x;
    } const rows[] = {{d.start_line(), Ctrack_design::green_line_x},
                      {d.finish_line(), Ctrack_design::arch_x}};
    for (const row& r : rows)
    {
        const double x = r.x;
        const Ctrack_mesh line = Ctrack_mesh::cross_line(r.strip, 2);
        double min_z = 1e9, max_z = -1e9, min_x = 1e9, max_x = -1e9;
        for (const Ctrack_mesh::triangle& t : line.triangles)
        {
            EXPECT_NEAR(normal_of(t).y, 1, 1e-9);
            for (const vec3& v : {t.a, t.b, t.c})
            {
                min_z = std::min(min_z, v.z);
                max_z = std::max(max_z, v.z);
                min_x = std::min(min_x, v.x);
                max_x = std::max(max_x, v.x);
            }
        }
        EXPECT_NEAR(min_z, d.outer_wall().front().z, 1e-9);
        EXPECT_NEAR(max_z, d.inner_wall().front().z, 1e-9);
        EXPECT_NEAR((min_x + max_x) / 2, x, 1e-9);
    }
}

TEST(TrackDesign, QueriesOnASimpleCircle)
{
    // One right-hand circle of radius 2000 driven from (0, 0) towards +X: its
    // centre lies at (0, -2000), on the driver's right.
    const Ctrack_design circle({{0, 2000, 360}}, {0, 0}, 0, 500);
    struct row
    {
        double x, z;
        bool inside;
        double offset;
        double progress;
    } const rows[] = {
        {0, 0, true, 0, 0},
        {0, -100, true, 100, 0},
        {0, 450, true, -450, 0},
        {0, 520, false, -520, 0},
        {0, -1900, false, 1900, 0},  // the centre's side, beyond the inner wall
        {2100, -2000, true, -100, pi * 1000},
        {-1600, -2000, true, 400, 3 * pi * 1000},
    };
    for (const row& r : rows)
    {
        EXPECT_EQ(circle.inside_corridor(r.x, r.z), r.inside) << r.x << ", " << r.z;
        const Ctrack_design::projection p = circle.project(r.x, r.z);
        EXPECT_NEAR(p.offset_mm, r.offset, 1e-6) << r.x << ", " << r.z;
        EXPECT_NEAR(p.progress_mm, r.progress, 1e-6) << r.x << ", " << r.z;
    }
}

TEST(TrackDesign, ProjectionRecoversProgressAndOffsetAroundTheTrack)
{
    const Ctrack_design& d = track();
    for (double s = 50; s < d.length(); s += 733)
        for (const double offset : {-500.0, -120.0, 0.0, 300.0})
        {
            const Ctrack_design::sample c = d.at(s);
            // The driver's right of (dx, dz) is (dz, -dx).
            const double x = c.position.x + offset * c.dir_z;
            const double z = c.position.z - offset * c.dir_x;
            const Ctrack_design::projection p = d.project(x, z);
            EXPECT_NEAR(p.progress_mm, s, 1e-6) << "s " << s << " offset " << offset;
            EXPECT_NEAR(p.offset_mm, offset, 1e-6) << "s " << s;
            EXPECT_TRUE(d.inside_corridor(x, z));
        }
}

// Decodes a binary STL file as the archive's loader reads it: vertices in the
// order 2, 1, 3 and z negated.
std::vector<Ctrack_mesh::triangle> load_like_the_engine(const std::vector<unsigned char>& bytes,
                                                        std::vector<vec3>& normals)
{
    const auto f32_at = [&](std::size_t offset)
    {
        float f;
        std::uint32_t bits = 0;
        for (int k = 0; k < 4; ++k)
            bits |= static_cast<std::uint32_t>(bytes[offset + k]) << (8 * k);
        std::memcpy(&f, &bits, sizeof f);
        return static_cast<double>(f);
    };
    const auto vec_at = [&](std::size_t offset)
    {
        return vec3{f32_at(offset), f32_at(offset + 4), -f32_at(offset + 8)};
    };
    std::uint32_t count = 0;
    for (int k = 0; k < 4; ++k)
        count |= static_cast<std::uint32_t>(bytes[80 + k]) << (8 * k);
    std::vector<Ctrack_mesh::triangle> out;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::size_t record = 84 + 50 * static_cast<std::size_t>(i);
        normals.push_back(vec_at(record));
        out.push_back({vec_at(record + 24), vec_at(record + 12), vec_at(record + 36)});
    }
    return out;
}

TEST(TrackMesh, StlFileLandsWhereDesignedUnderItsNode)
{
    Ctrack_mesh mesh;
    // x 100 to 400, y 0 to 50, z -300 to -200.
    mesh.add_box({{0, 0}, {1, 0}, {0, 1}, 100, 400, -300, -200, 0, 50});
    mesh.add_quad({0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {0, 1, 0});
    struct placement
    {
        vec3 position;
        double y_degrees;
    } const placements[] = {
        {{0, 10, 0}, 0}, {{2600, 20, -4410}, 90}, {{-50, 3, 75}, 37}, {{8500, 2, -4510}, -90}};
    for (const placement& p : placements)
    {
        const std::vector<unsigned char> bytes = mesh.stl_bytes(p.position, p.y_degrees, "test");
        ASSERT_EQ(bytes.size(), 84 + 50 * mesh.triangles.size());
        std::vector<vec3> normals;
        const std::vector<Ctrack_mesh::triangle> loaded = load_like_the_engine(bytes, normals);
        ASSERT_EQ(loaded.size(), mesh.triangles.size());

        // The node's transformation as the engine builds it.
        irr::core::matrix4 node;
        node.setRotationDegrees(irr::core::vector3df(0, static_cast<irr::f32>(p.y_degrees), 0));
        node.setTranslation(irr::core::vector3df(static_cast<irr::f32>(p.position.x),
                                                 static_cast<irr::f32>(p.position.y),
                                                 static_cast<irr::f32>(p.position.z)));
        const auto place = [&](const vec3& m)
        {
            irr::core::vector3df v(static_cast<irr::f32>(m.x), static_cast<irr::f32>(m.y),
                                   static_cast<irr::f32>(m.z));
            node.transformVect(v);
            return vec3{v.X, v.Y, v.Z};
        };
        for (std::size_t i = 0; i < loaded.size(); ++i)
        {
            const Ctrack_mesh::triangle& want = mesh.triangles[i];
            const Ctrack_mesh::triangle got{place(loaded[i].a), place(loaded[i].b), place(loaded[i].c)};
            for (int k = 0; k < 3; ++k)
            {
                const vec3& w = k == 0 ? want.a : k == 1 ? want.b : want.c;
                const vec3& g = k == 0 ? got.a : k == 1 ? got.b : got.c;
                EXPECT_NEAR(g.x, w.x, 2e-3) << p.y_degrees;
                EXPECT_NEAR(g.y, w.y, 2e-3) << p.y_degrees;
                EXPECT_NEAR(g.z, w.z, 2e-3) << p.y_degrees;
            }
            // Same visible side, and the stored normal agrees with it.
            const vec3 n_got = normal_of(got), n_want = normal_of(want);
            EXPECT_GT(n_got.x * n_want.x + n_got.y * n_want.y + n_got.z * n_want.z, 0.999);
            irr::core::vector3df stored(static_cast<irr::f32>(normals[i].x),
                                        static_cast<irr::f32>(normals[i].y),
                                        static_cast<irr::f32>(normals[i].z));
            node.rotateVect(stored);
            EXPECT_GT(stored.X * n_want.x + stored.Y * n_want.y + stored.Z * n_want.z, 0.999);

            const vec3 back = Ctrack_mesh::file_to_world({loaded[i].a.x, loaded[i].a.y, -loaded[i].a.z},
                                                         p.position, p.y_degrees);
            EXPECT_NEAR(back.x, want.a.x, 2e-3);
            EXPECT_NEAR(back.z, want.a.z, 2e-3);
        }
    }
}

}  // namespace
